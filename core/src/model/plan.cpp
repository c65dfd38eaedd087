#include "model/plan.h"

#include "base/large_memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace vx {

namespace {

constexpr std::size_t kChunk = 64;

constexpr std::array<char const*, 8> kConstraintCodes = {"ASAP", "ALAP", "MSO", "MFO", "SNET", "SNLT", "FNET", "FNLT"};
constexpr std::array<char const*, 4> kLinkCodes = {"FS", "SS", "FF", "SF"};
constexpr std::array<char const*, 4> kEngineLinkNames = {
    "FINISH_TO_START", "START_TO_START", "FINISH_TO_FINISH", "START_TO_FINISH"};
constexpr std::array<char const*, 5> kFieldTypeNames = {"TEXT", "NUMBER", "DATE", "CHECKBOX", "DROPDOWN"};
constexpr std::array<char const*, 6> kSourceFieldNames = {
    "constraints", "deadlines", "baselines", "actualStarts", "statusDate", "activityIds"};

template <std::size_t N>
std::optional<std::size_t> indexOf(std::array<char const*, N> const& names, std::string_view name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i]) return i;
    return std::nullopt;
}

}  // namespace

char const* constraintCode(Constraint c)
{
    return kConstraintCodes[static_cast<std::size_t>(c)];
}

std::optional<Constraint> constraintFromCode(std::string_view code)
{
    if (auto i = indexOf(kConstraintCodes, code)) return static_cast<Constraint>(*i);
    return std::nullopt;
}

bool isConstraintType(std::string_view code)
{
    return constraintFromCode(code).has_value();
}

bool isDatedConstraint(Constraint c)
{
    return c != Constraint::ASAP && c != Constraint::ALAP;
}

bool isFinishConstraint(Constraint c)
{
    return c == Constraint::MFO || c == Constraint::FNET || c == Constraint::FNLT;
}

char const* linkTypeCode(LinkType t)
{
    return kLinkCodes[static_cast<std::size_t>(t)];
}

LinkType linkTypeFromCode(std::string_view code)
{
    if (auto i = indexOf(kLinkCodes, code)) return static_cast<LinkType>(*i);
    return LinkType::FS;
}

char const* engineLinkTypeName(LinkType t)
{
    return kEngineLinkNames[static_cast<std::size_t>(t)];
}

char const* fieldTypeName(FieldType t)
{
    return kFieldTypeNames[static_cast<std::size_t>(t)];
}

std::optional<FieldType> fieldTypeFromName(std::string_view name)
{
    if (auto i = indexOf(kFieldTypeNames, name)) return static_cast<FieldType>(*i);
    return std::nullopt;
}

char const* sourceFieldName(SourceField f)
{
    return kSourceFieldNames[static_cast<std::size_t>(f)];
}

std::optional<SourceField> sourceFieldFromName(std::string_view name)
{
    if (auto i = indexOf(kSourceFieldNames, name)) return static_cast<SourceField>(*i);
    return std::nullopt;
}

SourceFields::SourceFields(std::initializer_list<SourceField> fields)
{
    for (SourceField f : fields) bits_ = static_cast<std::uint8_t>(bits_ | (1u << static_cast<int>(f)));
}

SourceFields SourceFields::with(SourceField f) const
{
    SourceFields out = *this;
    out.bits_ = static_cast<std::uint8_t>(bits_ | (1u << static_cast<int>(f)));
    return out;
}

std::vector<SourceField> SourceFields::list() const
{
    std::vector<SourceField> out;
    for (std::size_t i = 0; i < kSourceFieldNames.size(); ++i)
        if (has(static_cast<SourceField>(i))) out.push_back(static_cast<SourceField>(i));
    return out;
}

bool isSimpleException(CalendarException const& e)
{
    if (e.from.empty() || e.to.empty()) return false;
    if (e.to.text() < e.from.text()) return false;
    auto plain = [](Text const& t) { return t.empty() || t == "1"; };
    return plain(e.type) && plain(e.period);
}

namespace {

// One stack of free blocks, last in first out: the records of a new plan then
// lie next to each other, which later passes over the plan feel more than the
// lock. No general-purpose allocator work and no fresh pages once a plan of
// that size has been held. The free blocks' addresses sit in an array rather
// than in a list threaded through the blocks: taking a block then reads the
// array, not the block a long-freed record left cold, so a run of takes does
// not wait on one cache miss after another.
class RecordPool {
public:
    static constexpr std::size_t kBlock = detail::kRecordBlock;
    static constexpr std::size_t kAhead = 8;
    void* take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty()) grow();
        void* p = free_.back();
        free_.pop_back();
        // Records are made in runs (a reschedule renews most of a plan), and a
        // free block is usually cold: start fetching the one a few takes
        // ahead, for writing, so its misses overlap this record's copy.
        if (free_.size() >= kAhead) {
            auto const* next = static_cast<char const*>(free_[free_.size() - kAhead]);
            for (std::size_t line = 0; line < kBlock; line += 64) __builtin_prefetch(next + line, 1);
        }
        return p;
    }
    void give(void* p)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Room for every block is reserved as slabs are added, so this never allocates.
        free_.push_back(p);
    }
    RecordPoolUse use()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return {(totalCount_ - free_.size()) * kBlock, free_.size() * kBlock};
    }

private:
    void grow()
    {
        // Slabs are large blocks: a pass over a big plan's records then walks
        // huge pages instead of thousands of small ones.
        constexpr std::size_t kPerSlab = kLargeBlock / kBlock;
        auto* slab = static_cast<unsigned char*>(allocateLarge(kLargeBlock));
        slabs_.push_back(slab);
        totalCount_ += kPerSlab;
        if (free_.capacity() < totalCount_) free_.reserve(std::max(totalCount_, free_.capacity() * 2));
        for (std::size_t i = kPerSlab; i-- > 0;) free_.push_back(slab + i * kBlock);
    }
    std::mutex mutex_;
    std::vector<void*> free_;
    std::size_t totalCount_ = 0;
    std::vector<unsigned char*> slabs_;  // kept for the life of the process
};

RecordPool& recordPool()
{
    static RecordPool* pool = new RecordPool;  // never destroyed: records may outlive static destruction
    return *pool;
}

}  // namespace

namespace detail {
void* takeRecordBlock()
{
    return recordPool().take();
}
void giveRecordBlock(void* block) noexcept
{
    recordPool().give(block);
}
}  // namespace detail

RecordPoolUse recordPoolUse()
{
    return recordPool().use();
}

TaskRef makeTask(ProjectTask task)
{
    return std::allocate_shared<ProjectTask const>(detail::PoolAllocator<ProjectTask>(), std::move(task));
}

ProjectRef makeProject(Project project)
{
    return std::make_shared<Project const>(std::move(project));
}

bool operator==(Project const& a, Project const& b)
{
    bool sameCalendar = a.calendar == b.calendar || (a.calendar && b.calendar && *a.calendar == *b.calendar);
    return sameCalendar && a.name == b.name && a.startDate == b.startDate && a.endDate == b.endDate &&
        a.tasks == b.tasks && a.resources == b.resources && a.assignments == b.assignments &&
        a.extendedAttributes == b.extendedAttributes && a.newTasksAreManual == b.newTasksAreManual &&
        a.statusDate == b.statusDate && a.currency == b.currency && a.projectCost == b.projectCost &&
        a.minutesPerDay == b.minutesPerDay && a.warnings == b.warnings && a.readFields == b.readFields;
}

bool carriesField(Project const& project, SourceField field)
{
    return !project.readFields || project.readFields->has(field);
}

// ---- TaskList -------------------------------------------------------------

struct TaskList::Root {
    std::vector<List<TaskRef>> chunks;
    std::vector<std::size_t> starts;  // first row of each chunk
    bool uniform = true;  // every chunk but the last holds kChunk rows
    // Derived once per value, on first use (guarded by cacheMutex()).
    mutable std::shared_ptr<TextIndex const> uids;
};

namespace {

std::mutex& cacheMutex()
{
    static std::mutex* m = new std::mutex;  // never destroyed, as plans may outlive statics
    return *m;
}

}  // namespace

namespace {

// Cuts rows into chunks of at most kChunk, evenly, so that a later insertion
// has room without splitting again at once.
void appendChunks(std::vector<List<TaskRef>>& out, std::vector<TaskRef>&& rows, bool fill)
{
    std::size_t n = rows.size();
    if (n == 0) return;
    std::size_t count = (n + kChunk - 1) / kChunk;
    std::size_t at = 0;
    for (std::size_t c = 0; c < count; ++c) {
        std::size_t take = fill ? std::min(kChunk, n - at) : (n - at) / (count - c);
        std::vector<TaskRef> part(std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(at)),
            std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(at + take)));
        out.emplace_back(std::move(part));
        at += take;
    }
}

}  // namespace

TaskList::TaskList() = default;

TaskList::TaskList(std::vector<TaskRef> tasks)
{
    if (tasks.empty()) return;
    auto root = std::make_shared<Root>();
    size_ = tasks.size();
    root->chunks.reserve((size_ + kChunk - 1) / kChunk);
    appendChunks(root->chunks, std::move(tasks), true);
    for (std::size_t c = 0; c < root->chunks.size(); ++c) root->starts.push_back(c * kChunk);
    root_ = std::move(root);
}

std::pair<std::size_t, std::size_t> TaskList::locateIn(Root const& root, std::size_t row)
{
    if (root.uniform) return {row / kChunk, row % kChunk};
    auto it = std::upper_bound(root.starts.begin(), root.starts.end(), row);
    std::size_t c = static_cast<std::size_t>(it - root.starts.begin()) - 1;
    return {c, row - root.starts[c]};
}

TaskRef const& TaskList::ref(std::size_t row) const
{
    auto [c, at] = locate(row);
    return root_->chunks[c][at];
}

bool TaskList::heldAlone() const
{
    if (!root_) return true;
    if (root_.use_count() != 1) return false;
    for (List<TaskRef> const& chunk : root_->chunks) {
        if (!chunk.heldAlone()) return false;
        for (TaskRef const& task : chunk)
            if (task.use_count() != 1) return false;
    }
    return true;
}

std::vector<TaskRef> TaskList::refs() const
{
    std::vector<TaskRef> out;
    out.reserve(size_);
    if (root_)
        for (auto const& chunk : root_->chunks) out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

std::shared_ptr<TextIndex const> TaskList::uidIndex() const
{
    if (!root_) return std::make_shared<TextIndex const>();
    {
        std::lock_guard<std::mutex> lock(cacheMutex());
        if (root_->uids) return root_->uids;
    }
    std::vector<std::string_view> keys;
    keys.reserve(size_);
    for (auto const& t : *this) keys.push_back(t.uid.view());
    auto index = std::make_shared<TextIndex const>(keys);
    std::lock_guard<std::mutex> lock(cacheMutex());
    if (!root_->uids) root_->uids = index;
    return root_->uids;
}

TaskList TaskList::set(std::size_t row, TaskRef task) const
{
    Editor editor(*this);
    editor.set(row, std::move(task));
    return editor.finish();
}

TaskList TaskList::splice(std::size_t first, std::size_t last, std::vector<TaskRef> tasks) const
{
    first = std::min(first, size_);
    last = std::clamp(last, first, size_);
    if (first == last && tasks.empty()) return *this;
    if (!root_) return TaskList(std::move(tasks));

    auto const& chunks = root_->chunks;
    // The chunks that hold rows first .. last-1 (or the row at first, or the
    // last chunk when appending) are rebuilt; all others are shared.
    std::size_t cFirst = first < size_ ? locate(first).first : chunks.size() - 1;
    std::size_t cLast = last > first ? locate(last - 1).first : cFirst;
    std::size_t rebuiltRows = root_->starts[cLast] + chunks[cLast].size() - root_->starts[cFirst];
    // Tiny leftovers merge with the chunk before, so chunks stay reasonably full.
    if (rebuiltRows - (last - first) + tasks.size() < kChunk / 2 && cFirst > 0) --cFirst;

    std::size_t base = root_->starts[cFirst];
    std::vector<TaskRef> rows;
    rows.reserve(root_->starts[cLast] + chunks[cLast].size() - base - (last - first) + tasks.size());
    bool inserted = false;
    for (std::size_t c = cFirst; c <= cLast; ++c) {
        std::size_t start = root_->starts[c];
        for (std::size_t i = 0; i < chunks[c].size(); ++i) {
            std::size_t row = start + i;
            if (row == first) {
                for (auto& t : tasks) rows.push_back(std::move(t));
                inserted = true;
            }
            if (row < first || row >= last) rows.push_back(chunks[c][i]);
        }
    }
    if (!inserted)  // appending after the last rebuilt row
        for (auto& t : tasks) rows.push_back(std::move(t));

    auto root = std::make_shared<Root>();
    root->chunks.reserve(chunks.size() + 2);
    root->chunks.insert(root->chunks.end(), chunks.begin(), chunks.begin() + static_cast<std::ptrdiff_t>(cFirst));
    appendChunks(root->chunks, std::move(rows), false);
    root->chunks.insert(root->chunks.end(), chunks.begin() + static_cast<std::ptrdiff_t>(cLast + 1), chunks.end());

    TaskList out;
    std::size_t row = 0;
    for (std::size_t c = 0; c < root->chunks.size(); ++c) {
        root->starts.push_back(row);
        if (c + 1 < root->chunks.size() && root->chunks[c].size() != kChunk) root->uniform = false;
        row += root->chunks[c].size();
    }
    out.size_ = row;
    if (row == 0) return out;
    out.root_ = std::move(root);
    return out;
}

TaskList::Editor::Editor(TaskList base)
    : root_(std::move(base.root_))
    , size_(base.size_)
{
}

// A touched chunk holds only the records that replace the base's (null for
// rows that keep theirs); the rest are shared into it when the list is
// finished. A run of replacements then never takes and drops a share of the
// records it replaces, which in a large plan would mean a write to each old
// record's memory, long out of cache.
void TaskList::Editor::set(std::size_t row, TaskRef task)
{
    auto [c, at] = locateIn(*root_, row);
    TaskRef const& base = root_->chunks[c][at];
    if (base == task) {
        // Back to the base's record: only a chunk already touched has a slot to clear.
        if (c < touched_.size() && !touched_[c].empty()) touched_[c][at] = nullptr;
        return;
    }
    if (touched_.empty()) touched_.resize(root_->chunks.size());
    std::vector<TaskRef>& chunk = touched_[c];
    if (chunk.empty()) chunk.resize(root_->chunks[c].size());
    if (chunk[at] != task) {
        if (sameUids_ && !(base->uid == task->uid)) sameUids_ = false;
        chunk[at] = std::move(task);
        changed_ = true;
    }
}

TaskList TaskList::Editor::finish()
{
    TaskList out;
    out.size_ = size_;
    if (!changed_) {
        out.root_ = root_;
        return out;
    }
    auto root = std::make_shared<Root>();
    root->chunks = root_->chunks;
    root->starts = root_->starts;
    root->uniform = root_->uniform;
    if (sameUids_) {
        std::lock_guard<std::mutex> lock(cacheMutex());
        root->uids = root_->uids;  // every uid stayed in its row
    }
    for (std::size_t c = 0; c < touched_.size(); ++c) {
        std::vector<TaskRef>& chunk = touched_[c];
        if (chunk.empty()) continue;
        List<TaskRef> const& base = root_->chunks[c];
        for (std::size_t at = 0; at < chunk.size(); ++at)
            if (!chunk[at]) chunk[at] = base[at];
        root->chunks[c] = List<TaskRef>(std::move(chunk));
    }
    touched_.clear();
    changed_ = false;
    sameUids_ = true;
    out.root_ = std::move(root);
    return out;
}

TaskRef const& TaskList::const_iterator::ref() const
{
    return root_->chunks[chunk_][at_];
}

TaskList::const_iterator& TaskList::const_iterator::operator++()
{
    if (++at_ == root_->chunks[chunk_].size()) {
        ++chunk_;
        at_ = 0;
    }
    return *this;
}

TaskList::const_iterator TaskList::begin() const
{
    const_iterator it;
    it.root_ = root_.get();
    return it;
}

TaskList::const_iterator TaskList::end() const
{
    const_iterator it;
    it.root_ = root_.get();
    it.chunk_ = root_ ? root_->chunks.size() : 0;
    return it;
}

TaskList::const_iterator TaskList::at(std::size_t row) const
{
    if (row >= size_) return end();
    const_iterator it;
    it.root_ = root_.get();
    std::tie(it.chunk_, it.at_) = locate(row);
    return it;
}

bool operator==(TaskList const& a, TaskList const& b)
{
    if (a.root_ == b.root_) return true;
    if (a.size_ != b.size_) return false;
    auto j = b.begin();
    for (auto i = a.begin(); i != a.end(); ++i, ++j)
        if (i.ref() != j.ref() && !(*i == *j)) return false;
    return true;
}

// ---- tree functions -----------------------------------------------------

std::int64_t taskIndex(TaskList const& tasks, std::string_view uid)
{
    std::int64_t row = 0;
    for (auto const& t : tasks) {
        if (t.uid == uid) return row;
        ++row;
    }
    return -1;
}

std::size_t subtreeEnd(TaskList const& tasks, std::size_t row)
{
    if (row >= tasks.size()) return row + 1;
    int level = tasks[row].outlineLevel;
    std::size_t end = row + 1;
    for (auto it = tasks.at(end); it != tasks.end() && it->outlineLevel > level; ++it) ++end;
    return end;
}

bool hasSubtasks(TaskList const& tasks, std::size_t row)
{
    return row + 1 < tasks.size() && tasks[row + 1].outlineLevel > tasks[row].outlineLevel;
}

std::vector<std::size_t> leafTasksUnder(TaskList const& tasks, std::size_t row)
{
    if (!hasSubtasks(tasks, row)) return {row};
    std::vector<std::size_t> leaves;
    std::size_t end = subtreeEnd(tasks, row);
    auto it = tasks.at(row + 1);
    for (std::size_t r = row + 1; r < end; ++r) {
        int level = it->outlineLevel;
        ++it;
        bool deeperNext = r + 1 < tasks.size() && it->outlineLevel > level;
        if (!deeperNext) leaves.push_back(r);
    }
    return leaves;
}

std::int64_t parentIndex(TaskList const& tasks, std::size_t row)
{
    if (row >= tasks.size()) return -1;
    int level = tasks[row].outlineLevel;
    for (std::size_t r = row; r-- > 0;)
        if (tasks[r].outlineLevel < level) return static_cast<std::int64_t>(r);
    return -1;
}

bool isInsideSubtree(TaskList const& tasks, std::size_t row, std::size_t other)
{
    return other > row && other < subtreeEnd(tasks, row);
}

TaskList renumberTasks(TaskList const& tasks)
{
    TaskList::Editor editor(tasks);
    std::size_t row = 0;
    for (auto it = tasks.begin(); it != tasks.end(); ++row) {
        TaskRef const& ref = it.ref();
        ++it;
        bool summary = it != tasks.end() && it->outlineLevel > ref->outlineLevel;
        std::string id = std::to_string(row + 1);
        bool milestone = ref->isMilestone && !summary;
        if (ref->id == id && ref->isSummary == summary && ref->isMilestone == milestone) continue;
        ProjectTask copy = *ref;
        copy.id = id;
        copy.isSummary = summary;
        copy.isMilestone = milestone;
        editor.set(row, makeTask(std::move(copy)));
    }
    return editor.finish();
}

double minutesPerDayOf(Project const& project)
{
    if (project.minutesPerDay && *project.minutesPerDay > 0 && std::isfinite(*project.minutesPerDay))
        return *project.minutesPerDay;
    return 480;
}

TaskUidIndex::TaskUidIndex(TaskList const& tasks)
    : index_(tasks.uidIndex())
{
}

}  // namespace vx
