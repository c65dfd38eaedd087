// The analyses across the boundary. What the quality check and the version
// comparison may trust of a plan depends on the file it was opened from: the
// page passes that file's kind and path, and the core decides.

#include "boundary.h"

#include "analysis/quality_check.h"
#include "analysis/quality_texts.h"
#include "base/json_input.h"
#include "base/json_writer.h"

#include <emscripten/emscripten.h>

using namespace vx;
using namespace vx::wasm;

namespace {

// The kind as the page's FileKind has it ({local, primavera, ...}); a mark
// that is missing reads as the kind of a local Project XML file.
FileKind fileKindOf(json::Value const& kind)
{
    FileKind out;
    out.local = json::booleanAt(kind, "local").value_or(true);
    out.primavera = json::booleanAt(kind, "primavera").value_or(false);
    return out;
}

}  // namespace

extern "C" {

// The source fields of a plan opened from a file (JSON in: {kind, path}), as
// JSON: `read`, the kinds of data the file carried (the comparison's `read`
// option); `gaps`, "constraints" and "baseline" as the quality check misses
// them; `gapNote`, why checks are not assessed, or null when nothing is missed.
EMSCRIPTEN_KEEPALIVE char const* vx_analysis_source_fields(Handle plan, char const* text, std::uint32_t size)
{
    auto const project = held<Project>(plan);
    if (!project) return refusedText(kPlanNoLongerOpen);
    json::Value const args = json::parse(input(text, size));
    json::Value const* kindValue = json::member(args, "kind");
    FileKind const kind = kindValue ? fileKindOf(*kindValue) : FileKind {};
    std::string const path = json::textAt(args, "path").value_or("");
    QualityGaps const gaps = qualityGaps(kind, path, *project);
    return answerJson([&](JsonWriter& j) {
        j.beginObject();
        j.key("read");
        j.beginArray();
        for (SourceField f : sourceFieldsRead(kind, path, *project)) j.string(sourceFieldName(f));
        j.endArray();
        j.key("gaps");
        j.beginArray();
        if (gaps.constraints) j.string("constraints");
        if (gaps.baseline) j.string("baseline");
        j.endArray();
        j.key("gapNote");
        if (gaps.constraints || gaps.baseline)
            j.string(qualityGapNote(kind, path, gaps));
        else
            j.null();
        j.endObject();
    });
}
}
