// Figures of the documents side, one `name: value` line each
// (scripts/bench.d/shell-documents runs it in several fresh processes). Files
// live beside this program, on the build's disk; every write includes its
// flush to disk.
//   documents_read_7mb_cold_ms    read_schedule_file of 7 MiB, first read of the
//                                 process, the file dropped from the page cache
//                                 after it was written
//   documents_read_7mb_page_cache_pct   how much of the file the page cache
//                                 still held when that read began (0: truly cold)
//   documents_read_7mb_warm_ms    the same again (median)
//   documents_write_7mb_ms        write_schedule_file of 7 MiB, safe replace (median)
//   documents_grant_check_us      ensure_granted of a granted path, 12 Recent entries (median)
//   documents_grant_via_recent_us the same path found only as the last Recent entry (median)
//   documents_settings_save_ms    store_set with a full Recent list (median)
//   documents_recovery_write_ms   recovery_write_bytes of 1 MiB beside the document (median)

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "files/file_commands.h"
#include "files/grants.h"
#include "plugins/http_client.h"
#include "recovery/recovery_commands.h"
#include "store/store.h"
#include "store/store_commands.h"
// The tests' App double: the figures need no window and no event loop.
#include "../tests/support/fake_app.h"

namespace {

using namespace vendrix::shell;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Times fn runs times; answers the median in milliseconds.
double median_ms(int runs, const std::function<void()>& fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    fn();
    times.push_back(ms_since(start));
  }
  return median(times);
}

// Writes the file's pages to disk and asks the kernel to drop them from its
// page cache, so the next read comes from the disk; answers the share of the
// file's pages the cache still holds afterwards, in percent.
double drop_from_page_cache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 100;
  struct stat st {};
  double cached = 100;
  if (::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 && ::fstat(fd, &st) == 0 &&
      st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) {
      const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
      std::vector<unsigned char> resident((size + page - 1) / page);
      if (::mincore(mapped, size, resident.data()) == 0) {
        const auto held = std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
        cached = 100.0 * static_cast<double>(held) / static_cast<double>(resident.size());
      }
      ::munmap(mapped, size);
    }
  }
  ::close(fd);
  return cached;
}

std::string scratch_folder() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string folder = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string("/tmp/x");
  folder = folder.substr(0, folder.rfind('/')) + "/documents-bench-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) std::exit(1);
  return folder;
}

}  // namespace

int main() {
  const std::string folder = scratch_folder();
  const std::string plan = folder + "/plan.xml";
  vendrix::shell::test::FakeApp app;
  app.state().store = load_store_from(folder + "/config");
  CommandTable table;
  register_file_commands(table);
  register_store_commands(table);
  register_recovery_commands(table);

  // Twelve Recent entries, as a long-used program has.
  for (int i = 0; i < 12; ++i) {
    (void)store_add_recent(*app.state().store,
                           RecentFile{folder + "/recent-" + std::to_string(i) + ".xml", "r.xml", "t", {}, {}});
  }

  const std::string seven_mib(7 * 1024 * 1024, 'x');
  app.state().grants.insert(plan);
  if (app.call(table, "write_schedule_file", {{"path", plan}, {"contents", seven_mib}}).is_error()) return 1;

  const double cached = drop_from_page_cache(plan);
  auto start = Clock::now();
  Answer first = app.call(table, "read_schedule_file", {{"path", plan}});
  std::printf("documents_read_7mb_cold_ms: %.3f\n", ms_since(start));
  std::printf("documents_read_7mb_page_cache_pct: %.0f\n", cached);
  if (!first.is_bytes() || first.bytes_value().size() != seven_mib.size()) return 1;
  std::printf("documents_read_7mb_warm_ms: %.3f\n", median_ms(11, [&] {
                (void)app.call(table, "read_schedule_file", {{"path", plan}});
              }));
  std::printf("documents_write_7mb_ms: %.3f\n", median_ms(5, [&] {
                (void)app.call(table, "write_schedule_file", {{"path", plan}, {"contents", seven_mib}});
              }));

  const std::vector<RecentFile> recent = recent_files(*app.state().store);
  std::printf("documents_grant_check_us: %.3f\n",
              1000 * median_ms(2001, [&] { (void)ensure_granted(app.state(), plan); }));
  const std::string listed = recent.back().path;
  std::printf("documents_grant_via_recent_us: %.3f\n", 1000 * median_ms(2001, [&] {
                                                         Grants fresh;
                                                         (void)ensure_granted(fresh, app.state().scoped_accesses,
                                                                              recent, listed);
                                                       }));

  std::printf("documents_settings_save_ms: %.3f\n",
              median_ms(11, [&] { (void)store_set(*app.state().store, "autosaveProjectXml", "1"); }));
  const std::string one_mib(1024 * 1024, 'r');
  Request copy;
  copy.name = "recovery_write_bytes";
  copy.headers["x-schedule-path"] = percent_encode(plan);
  copy.raw_body = Bytes(one_mib.begin(), one_mib.end());
  std::printf("documents_recovery_write_ms: %.3f\n", median_ms(11, [&] { (void)app.call(table, copy); }));

  const std::string cleanup = "rm -rf '" + folder + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
