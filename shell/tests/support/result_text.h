// Reading the shell's answers in tests: the failure text, empty when the
// operation went through, so an expectation of "" shows what failed.
#pragma once

#include <string>

#include "lib/result.h"

namespace vendrix::shell::test {

template <class T>
std::string text_of(const Result<T>& result) {
  return result.ok() ? std::string() : result.text();
}

}  // namespace vendrix::shell::test
