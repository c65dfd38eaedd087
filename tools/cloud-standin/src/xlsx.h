// The Excel import template: a real .xlsx (a ZIP of SpreadsheetML parts)
// with the header row of the columns the importer reads.
#pragma once

#include <string>

namespace vendrix::standin {

std::string import_template_xlsx();

}  // namespace vendrix::standin
