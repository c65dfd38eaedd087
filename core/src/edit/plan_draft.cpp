#include "edit/plan_draft.h"

#include "base/ascii.h"

#include <limits>
#include <utility>

namespace vx {

PlanDraft::PlanDraft(ProjectRef base, EditContext const& context)
    : base_(std::move(base))
    , context_(context)
    , plan_(*base_)
{
}

EngineCalendar const* PlanDraft::calendar()
{
    if (!calendar_) calendar_ = context_.calendar ? context_.calendar() : engineCalendar(plan_);
    return calendar_.get();
}

ProjectTask const& PlanDraft::task(std::size_t row) const
{
    auto const it = pending_.find(row);
    return it != pending_.end() ? *it->second : plan_.tasks[row];
}

std::int64_t PlanDraft::rowOf(std::string_view uid)
{
    // One lookup is a scan; an index pays off from the second one on (a
    // batch looks up every task it edits).
    if (!index_ && !scanned_) {
        scanned_ = true;
        return taskIndex(plan_.tasks, uid);
    }
    if (!index_) index_.emplace(plan_.tasks);
    return index_->find(uid);
}

void PlanDraft::setTask(std::size_t row, ProjectTask task)
{
    pending_[row] = makeTask(std::move(task));
    changed_ = true;
}

void PlanDraft::flush()
{
    if (pending_.empty()) return;
    TaskList::Editor editor(plan_.tasks);
    for (auto& [row, ref] : pending_) editor.set(row, std::move(ref));
    pending_.clear();
    plan_.tasks = editor.finish();
    // Rows and uids are unchanged, but the index holds the old list alive;
    // it stays valid and is kept.
}

TaskList const& PlanDraft::tasks()
{
    flush();
    return plan_.tasks;
}

void PlanDraft::replaceTasks(TaskList tasks)
{
    pending_.clear();
    plan_.tasks = std::move(tasks);
    index_.reset();
    scanned_ = false;
    changed_ = true;
}

Text PlanDraft::takeNewTaskUid()
{
    UidSet const* reserved = context_.reservedUids.get();
    // Later searches start past the uid handed out last, so a uid this draft
    // handed out is never handed out again, even after a delete.
    std::int64_t n = nextUid_ ? *nextUid_ : firstUidCandidate(plan_.tasks);
    std::string candidate = std::to_string(n);
    while (rowOf(candidate) >= 0 || (reserved && reserved->contains(candidate))) candidate = std::to_string(++n);
    nextUid_ = n + 1;
    handedOut_.emplace_back(candidate);
    return handedOut_.back();
}

ProjectRef PlanDraft::finish()
{
    if (!changed_) return base_;
    flush();
    return makeProject(std::move(plan_));
}

std::optional<std::int64_t> uidNumber(std::string_view uid)
{
    if (uid.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : uid) {
        if (!isAsciiDigit(c)) return std::nullopt;
        int const digit = c - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::int64_t firstUidCandidate(TaskList const& tasks)
{
    std::optional<std::int64_t> largest;
    for (auto const& task : tasks) {
        if (auto n = uidNumber(task.uid); n && (!largest || *n > *largest)) largest = n;
    }
    // The largest possible uid has no successor: the search starts over at 1
    // and counts past the uids in use.
    if (!largest || *largest == std::numeric_limits<std::int64_t>::max()) return 1;
    return *largest + 1;
}

std::string quoted(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    out += name;
    out += '"';
    return out;
}

}  // namespace vx
