#include "model/plan_snapshot.h"

#include "base/ascii.h"
#include "model/task_texts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vx {

namespace {

constexpr std::string_view magic = "VXPS";
constexpr std::uint32_t formatVersion = 2;

// How a date crosses.
enum : unsigned char { kNoDate, kDayOnly, kDayAndTime, kDateAsText };

// The time of day of a date-time, in seconds, when the date is exactly
// `day` at that time (so that it crosses as the two and is rebuilt the same).
std::optional<int> secondsOfDay(DateText const& d, Day day)
{
    // Most dates of a plan start or end a working day: those are told by
    // comparing values, without writing the time out.
    for (int const usual : {8 * 3600, 17 * 3600, 0, 9 * 3600, 18 * 3600})
        if (DateText::ofDayTime(day, usual) == d) return usual;
    std::optional<std::string> const clock = d.timeOfDay();
    if (!clock || clock->size() != 8) return std::nullopt;
    std::string_view const c = *clock;
    auto two = [&](std::size_t at) {
        char const a = c[at], b = c[at + 1];
        return isAsciiDigit(a) && isAsciiDigit(b) ? (a - '0') * 10 + (b - '0') : -1;
    };
    int const h = two(0), m = two(3), s = two(6);
    if (h < 0 || m < 0 || s < 0 || c[2] != ':' || c[5] != ':' || h > 23 || m > 59 || s > 59) return std::nullopt;
    int const seconds = h * 3600 + m * 60 + s;
    if (!(DateText::ofDayTime(day, seconds) == d)) return std::nullopt;
    return seconds;
}

// Both directions walk the records through the same `fields` functions below,
// so the writer and the reader cannot drift apart.
class SnapshotWriter {
public:
    // Writes into `out` from its current end; the buffer grows in large
    // steps and is cut to size by finish(), so no byte pays for a push_back.
    explicit SnapshotWriter(std::string& out)
        : out_(out)
        , pos_(out.size())
    {
    }
    // Goes on from `pos`, with the bytes from there to the end of `out` free.
    SnapshotWriter(std::string& out, std::size_t pos)
        : out_(out)
        , pos_(pos)
    {
    }
    void finish() { out_.resize(pos_); }
    std::size_t position() const { return pos_; }

    void unsignedNumber(std::uint64_t v)
    {
        char* p = room(10);
        while (v >= 0x80) {
            *p++ = static_cast<char>(v | 0x80);
            v >>= 7;
        }
        *p++ = static_cast<char>(v);
        pos_ = static_cast<std::size_t>(p - out_.data());
    }
    void signedNumber(std::int64_t v)
    {
        unsignedNumber((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
    void bytes(std::string_view s)
    {
        unsignedNumber(s.size());
        copySmall(room(s.size()), s.data(), s.size());
        pos_ += s.size();
    }
    void byte(char c)
    {
        *room(1) = c;
        ++pos_;
    }
    void operator()(Text& t) { bytes(t.view()); }
    // Dates of the usual shapes cross as their day and time of day, not as
    // text: formatting and re-reading tens of thousands of them is a good
    // share of a hand-over.
    void operator()(DateText& d)
    {
        if (d.empty()) return byte(kNoDate);
        if (auto const day = d.day()) {
            if (DateText::ofDay(*day) == d) {
                byte(kDayOnly);
                return signedNumber(*day);
            }
            if (auto const secs = secondsOfDay(d, *day)) {
                byte(kDayAndTime);
                signedNumber(*day);
                return unsignedNumber(static_cast<std::uint64_t>(*secs));
            }
        }
        byte(kDateAsText);
        bytes(d.text());
    }
    void operator()(bool& b) { byte(b ? 1 : 0); }
    void operator()(int& i) { signedNumber(i); }
    void operator()(double& d)
    {
        std::memcpy(room(8), &d, 8);
        pos_ += 8;
    }
    template <class E>
    requires std::is_enum_v<E>
    void operator()(E& e) { byte(static_cast<char>(e)); }
    void operator()(std::int64_t& i) { signedNumber(i); }
    template <class T>
    void operator()(std::optional<T>& o)
    {
        byte(o ? 1 : 0);
        if (o) (*this)(*o);
    }
    template <class T>
    void operator()(List<T>& list)
    {
        unsignedNumber(list.size());
        for (T const& item : list) (*this)(const_cast<T&>(item));
    }
    template <class T>
    void operator()(std::vector<T>& v)
    {
        unsignedNumber(v.size());
        for (T& item : v) (*this)(item);
    }
    template <class T>
    void operator()(T& record)
    {
        fields(*this, record);
    }

private:
    // Most texts of a plan are a few bytes long: they are copied by two
    // overlapping moves of a fixed size, which compile to plain loads and
    // stores, instead of by a call (WebAssembly's memcpy is a function).
    static void copySmall(char* to, char const* from, std::size_t n)
    {
        if (n >= 8 && n <= 16) {
            std::uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4 && n < 8) {
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else if (n < 4) {
            for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
        } else {
            std::memcpy(to, from, n);
        }
    }

    // Room for n more bytes. Growing is rare: kept out of line, so that the
    // check inlines into every field's write.
    char* room(std::size_t n)
    {
        if (pos_ + n > out_.size()) [[unlikely]]
            grow(n);
        return out_.data() + pos_;
    }
    [[gnu::noinline]] void grow(std::size_t n) { out_.resize(std::max(out_.size() * 2, pos_ + n + 4096)); }

    std::string& out_;
    std::size_t pos_;
};

class SnapshotReader {
public:
    explicit SnapshotReader(std::string_view in)
        : in_(in)
    {
    }
    bool failed() const { return failed_; }
    bool atEnd() const { return pos_ == in_.size(); }
    void skip(std::size_t n) { pos_ = std::min(in_.size(), pos_ + n); }
    void markDamaged() { fail(); }

    std::uint64_t unsignedNumber()
    {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= in_.size()) return fail();
            auto const b = static_cast<unsigned char>(in_[pos_++]);
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        return fail();
    }
    std::int64_t signedNumber()
    {
        std::uint64_t const v = unsignedNumber();
        return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
    }
    std::string_view bytes()
    {
        std::uint64_t const size = unsignedNumber();
        if (size > in_.size() - pos_) {
            fail();
            return {};
        }
        std::string_view const s = in_.substr(pos_, size);
        pos_ += size;
        return s;
    }
    // A count of items that each take at least one byte: never more than the
    // bytes left, so a damaged count cannot ask for a huge allocation.
    std::size_t count()
    {
        std::uint64_t const n = unsignedNumber();
        if (n > in_.size() - pos_) {
            fail();
            return 0;
        }
        return static_cast<std::size_t>(n);
    }
    unsigned char byte()
    {
        if (pos_ >= in_.size()) return static_cast<unsigned char>(fail());
        return static_cast<unsigned char>(in_[pos_++]);
    }

    void operator()(Text& t) { t = Text(bytes()); }
    void operator()(DateText& d)
    {
        switch (byte()) {
        case kNoDate: d = DateText(); break;
        case kDayOnly: d = DateText::ofDay(day()); break;
        case kDayAndTime: {
            Day const dayNumber = day();
            std::uint64_t const secs = unsignedNumber();
            if (secs >= 86400) fail();
            d = DateText::ofDayTime(dayNumber, static_cast<int>(secs));
            break;
        }
        case kDateAsText: d = DateText(bytes()); break;
        default: fail();
        }
    }
    void operator()(bool& b) { b = byte() != 0; }
    void operator()(int& i) { i = static_cast<int>(signedNumber()); }
    void operator()(double& d)
    {
        if (in_.size() - pos_ < 8) {
            fail();
            return;
        }
        std::memcpy(&d, in_.data() + pos_, 8);
        pos_ += 8;
    }
    template <class E>
    requires std::is_enum_v<E>
    void operator()(E& e) { e = static_cast<E>(byte()); }
    void operator()(std::int64_t& i) { i = signedNumber(); }
    template <class T>
    void operator()(std::optional<T>& o)
    {
        if (byte()) {
            T value {};
            (*this)(value);
            o = std::move(value);
        } else {
            o.reset();
        }
    }
    template <class T>
    void operator()(List<T>& list)
    {
        std::size_t const n = count();
        std::vector<T> items(n);
        for (T& item : items) (*this)(item);
        list = List<T>(std::move(items));
    }
    template <class T>
    void operator()(std::vector<T>& v)
    {
        v.resize(count());
        for (T& item : v) (*this)(item);
    }
    template <class T>
    void operator()(T& record)
    {
        fields(*this, record);
    }

private:
    Day day()
    {
        std::int64_t const d = signedNumber();
        if (d < kFirstDay || d > kLastDay) fail();
        return static_cast<Day>(d);
    }
    std::uint64_t fail()
    {
        failed_ = true;
        pos_ = in_.size();
        return 0;
    }
    std::string_view in_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

template <class IO>
void fields(IO& io, ExtendedValue& v)
{
    io(v.fieldId);
    io(v.value);
}
template <class IO>
void fields(IO& io, PredecessorLink& l)
{
    io(l.predecessorUid);
    io(l.type);
    io(l.lagDays);
    io(l.lagMinutes);
}
template <class IO>
void fields(IO& io, ValueListItem& v)
{
    io(v.id);
    io(v.text);
}
template <class IO>
void fields(IO& io, WorkingTime& w)
{
    io(w.from);
    io(w.to);
}
template <class IO>
void fields(IO& io, Assignment& a)
{
    io(a.taskUid);
    io(a.resourceUid);
    io(a.unitsPct);
}

template <class IO>
void fields(IO& io, ProjectTask& t)
{
    io(t.uid);
    io(t.id);
    io(t.name);
    io(t.notes);
    io(t.notesOriginal);
    io(t.start);
    io(t.finish);
    io(t.actualStart);
    io(t.actualFinish);
    io(t.percentComplete);
    io(t.priority);
    io(t.outlineLevel);
    io(t.isMilestone);
    io(t.isSummary);
    io(t.estimatedHours);
    io(t.plannedCost);
    io(t.fixedCost);
    io(t.baselineCost);
    io(t.constraintType);
    io(t.constraintDate);
    io(t.deadline);
    io(t.isCritical);
    io(t.totalSlackMinutes);
    io(t.isManual);
    io(t.baselineStart);
    io(t.baselineFinish);
    io(t.extendedValues);
    io(t.predecessorLinks);
    io(t.activityId);
}

// A task's texts, which the page converts (task_texts.h): which texts are
// there as one number of bits, then those texts.
template <std::size_t N>
void writeTexts(SnapshotWriter& w, std::array<TaskTexts::OptionalText, N> const& texts)
{
    static_assert(N < 64);
    std::uint64_t there = 0;
    for (std::size_t i = 0; i < N; ++i)
        if (texts[i]) there |= std::uint64_t(1) << i;
    w.unsignedNumber(there);
    for (std::size_t i = 0; i < N; ++i)
        if (texts[i]) w.bytes(*texts[i]);
}

template <std::size_t N>
void readTexts(SnapshotReader& r, std::array<TaskTexts::OptionalText, N>& texts)
{
    std::uint64_t const there = r.unsignedNumber();
    if (there >> N) r.markDamaged();
    for (std::size_t i = 0; i < N; ++i) {
        if (there & (std::uint64_t(1) << i))
            texts[i] = r.bytes();
        else
            texts[i].reset();
    }
}

void fields(SnapshotWriter& w, TaskTexts& t)
{
    writeTexts(w, t.texts);
    w.unsignedNumber(t.links.size());
    for (TaskTexts::Link const& link : t.links) writeTexts(w, std::array {link.predecessorUid, link.type, link.lag});
    w(t.values);
}

void fields(SnapshotReader& r, TaskTexts& t)
{
    readTexts(r, t.texts);
    t.links.resize(r.count());
    for (TaskTexts::Link& link : t.links) {
        std::array<TaskTexts::OptionalText, 3> texts;
        readTexts(r, texts);
        link = {texts[0], texts[1], texts[2]};
    }
    r(t.values);
}

template <class IO>
void fields(IO& io, ProjectResource& r)
{
    io(r.uid);
    io(r.name);
    io(r.email);
    io(r.type);
    io(r.materialLabel);
    io(r.initials);
    io(r.group);
    io(r.maxUnits);
    io(r.standardRate);
    io(r.standardRateFormat);
    io(r.overtimeRate);
    io(r.overtimeRateFormat);
    io(r.costPerUse);
}

template <class IO>
void fields(IO& io, ExtendedAttribute& f)
{
    io(f.fieldId);
    io(f.name);
    io(f.fieldType);
    io(f.fieldName);
    io(f.cfType);
    io(f.options);
    io(f.valueList);
}

template <class IO>
void fields(IO& io, CalendarException& e)
{
    io(e.from);
    io(e.to);
    io(e.working);
    io(e.name);
    io(e.fromDateTime);
    io(e.toDateTime);
    io(e.enteredByOccurrences);
    io(e.occurrences);
    io(e.type);
    io(e.period);
    io(e.daysOfWeek);
    io(e.monthItem);
    io(e.monthPosition);
    io(e.month);
    io(e.monthDay);
    io(e.workingTimes);
}

template <class IO>
void fields(IO& io, ProjectCalendar& c)
{
    io(c.uid);
    io(c.name);
    io(c.workDays);
    io(c.exceptions);
}

// The fields of a plan besides its tasks, calendar and warnings.
template <class IO>
void planFields(IO& io, Project& p)
{
    io(p.name);
    io(p.startDate);
    io(p.endDate);
    io(p.resources);
    io(p.assignments);
    io(p.extendedAttributes);
    io(p.newTasksAreManual);
    io(p.statusDate);
    io(p.currency);
    io(p.projectCost);
    io(p.minutesPerDay);
}

std::uint8_t sourceFieldBits(SourceFields const& fields)
{
    std::uint8_t bits = 0;
    for (SourceField f : fields.list()) bits = static_cast<std::uint8_t>(bits | (1u << static_cast<int>(f)));
    return bits;
}

}  // namespace

// Layout: the magic and version, the plan's own fields, the calendar, the
// source fields, each task after a byte 1 (or its texts after a byte 2), a
// byte 0, the warnings. A task is never cut between two parts.
void PlanSnapshotStream::onPart(PartHandler handler, void* context, std::size_t partSize)
{
    handler_ = handler;
    context_ = context;
    partSize_ = partSize;
}

void PlanSnapshotStream::begin(Project const& plan, std::size_t expectedTasks)
{
    start_ = out_.size();
    out_.append(magic);
    // About 120 bytes a task: one allocation for most plans (or one part).
    std::size_t const expected = 4096 + expectedTasks * 160;
    out_.reserve(out_.size() + (handler_ ? std::min(expected, partSize_ + 65536) : expected));
    SnapshotWriter w(out_);
    w.unsignedNumber(formatVersion);
    Project& p = const_cast<Project&>(plan);  // the writer only reads
    planFields(w, p);
    bool hasCalendar = p.calendar != nullptr;
    w(hasCalendar);
    if (hasCalendar) w(const_cast<ProjectCalendar&>(*p.calendar));
    bool hasReadFields = p.readFields.has_value();
    w(hasReadFields);
    if (hasReadFields) w.unsignedNumber(sourceFieldBits(*p.readFields));
    pos_ = w.position();
}

void PlanSnapshotStream::task(ProjectTask const& task)
{
    // The buffer past pos_ is room the writer grew, not yet cut to size.
    SnapshotWriter w(out_, pos_);
    w.byte(1);
    w(const_cast<ProjectTask&>(task));
    endTask(w.position());
}

void PlanSnapshotStream::taskTexts(TaskTexts const& texts)
{
    SnapshotWriter w(out_, pos_);
    w.byte(2);
    w(const_cast<TaskTexts&>(texts));  // the writer only reads
    endTask(w.position());
}

void PlanSnapshotStream::endTask(std::size_t pos)
{
    pos_ = pos;
    if (handler_ && pos_ - start_ >= partSize_) {
        handler_(context_, std::string_view(out_.data() + start_, pos_ - start_));
        pos_ = start_;  // the next part reuses the same bytes
    }
}

void PlanSnapshotStream::finish(List<Text> const& warnings)
{
    SnapshotWriter w(out_, pos_);
    w.byte(0);
    w(const_cast<List<Text>&>(warnings));
    w.finish();
}

void writePlanSnapshot(Project const& project, std::string& out)
{
    PlanSnapshotStream stream(out);
    stream.begin(project, project.tasks.size());
    for (auto const& task : project.tasks) stream.task(task);
    stream.finish(project.warnings);
}

struct PlanSnapshotAdoption::State {
    bool started = false;
    std::string error;  // the first fault met
    Project plan;
    std::vector<TaskRef> tasks;
    TaskTexts texts;  // kept between tasks, like the converter's scratch
    TaskConverter converter;

    // The plan's own fields at the start of the first part.
    bool readHeader(SnapshotReader& r, std::string_view bytes)
    {
        started = true;
        if (bytes.substr(0, magic.size()) != magic) {
            error = "The plan snapshot is not one this core wrote.";
            return false;
        }
        r.skip(magic.size());
        if (r.unsignedNumber() != formatVersion) {
            error = "The plan snapshot comes from another version of the core.";
            return false;
        }
        planFields(r, plan);
        bool hasCalendar = false;
        r(hasCalendar);
        if (hasCalendar) {
            ProjectCalendar calendar;
            r(calendar);
            plan.calendar = std::make_shared<ProjectCalendar const>(std::move(calendar));
        }
        bool hasReadFields = false;
        r(hasReadFields);
        if (hasReadFields) {
            std::uint64_t const bits = r.unsignedNumber();
            SourceFields fields;
            for (int f = 0; f < 8; ++f)
                if (bits & (1u << f)) fields = fields.with(static_cast<SourceField>(f));
            plan.readFields = fields;
        }
        return !r.failed();
    }

    // Reads a part; answers whether the end of the tasks was met.
    bool read(std::string_view bytes, bool last)
    {
        if (!error.empty()) return false;
        SnapshotReader r(bytes);
        if (!started && !readHeader(r, bytes)) {
            if (error.empty()) error = damaged;
            return false;
        }
        while (!r.failed() && !(r.atEnd() && !last)) {
            unsigned char const marker = r.byte();
            if (marker == 0) break;
            if (marker == 1) {
                ProjectTask task;
                r(task);
                if (!r.failed()) tasks.push_back(makeTask(std::move(task)));
            } else if (marker == 2) {
                // The texts are views into this part, converted before the
                // next one comes.
                r(texts);
                if (!r.failed()) tasks.push_back(makeTask(converter.convert(texts)));
            } else {
                r.markDamaged();
                break;
            }
        }
        if (last) r(plan.warnings);
        if (r.failed() || !r.atEnd()) error = damaged;
        return last && error.empty();
    }

    static constexpr std::string_view damaged = "The plan snapshot is damaged.";
};

PlanSnapshotAdoption::PlanSnapshotAdoption()
    : state_(std::make_unique<State>())
{
}
PlanSnapshotAdoption::~PlanSnapshotAdoption() = default;

bool PlanSnapshotAdoption::add(std::string_view part)
{
    state_->read(part, false);
    return state_->error.empty();
}

PlanSnapshotRead PlanSnapshotAdoption::finish(std::string_view lastPart)
{
    if (!state_->read(lastPart, true)) return unreadable(state_->error);
    state_->plan.tasks = TaskList(std::move(state_->tasks));
    return makeProject(std::move(state_->plan));
}

PlanSnapshotRead readPlanSnapshot(std::string_view bytes)
{
    return PlanSnapshotAdoption().finish(bytes);
}

}  // namespace vx
