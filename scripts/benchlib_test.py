"""Tests of the rules in benchlib.py that turn what the benchmark groups
print into the figures `make bench` shows. Run: python3 -m unittest
scripts/benchlib_test.py (test-bench runs them before the smoke run)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402


class Fold(unittest.TestCase):
    def test_a_figure_printed_once_stays_as_it_is(self):
        folded, strays = benchlib.fold(["reschedule_10k_ms: 3.2", "edit_10k_moved_tasks: 893"])
        self.assertEqual(folded, ["reschedule_10k_ms: 3.2", "edit_10k_moved_tasks: 893"])
        self.assertEqual(strays, [])

    def test_repeated_figures_become_their_median_and_spread(self):
        cases = [
            # name, values printed, folded lines
            ("edit_10k_cold_ms", ["8.0", "10.0", "9.0", "30.0", "9.5"], ["edit_10k_cold_ms: 9.5", "edit_10k_cold_spread_pct: 232"]),
            ("page_boot_cold_ms", ["100", "110"], ["page_boot_cold_ms: 105", "page_boot_cold_spread_pct: 10"]),
            ("xml_read_10k_first_mb_s", ["250", "250", "250"], ["xml_read_10k_first_mb_s: 250", "xml_read_10k_first_spread_pct: 0"]),
            ("documents_read_7mb_page_cache_pct", ["0", "0"], ["documents_read_7mb_page_cache_pct: 0", "documents_read_7mb_page_cache_pct_spread_pct: 0"]),
            ("shell_dispatch_ui_ns", ["60.5", "100.3"], ["shell_dispatch_ui_ns: 80.4", "shell_dispatch_ui_spread_pct: 50"]),
        ]
        for name, values, expected in cases:
            with self.subTest(name):
                folded, _ = benchlib.fold([f"{name}: {v}" for v in values])
                self.assertEqual(folded, expected)

    def test_figures_keep_the_order_they_were_first_printed_in(self):
        folded, _ = benchlib.fold(["b_ms: 1", "a_ms: 2", "b_ms: 3"])
        self.assertEqual([line.split(":")[0] for line in folded], ["b_ms", "b_spread_pct", "a_ms"])

    def test_lines_that_are_not_figures_are_set_apart(self):
        lines = ["open_10k_page_ms: 33.5", "Running 3 benchmarks", "a_ms: NaN", "B_ms: 1", "", "c_ms: 1e3"]
        folded, strays = benchlib.fold(lines)
        self.assertEqual(folded, ["open_10k_page_ms: 33.5"])
        self.assertEqual(strays, ["Running 3 benchmarks", "a_ms: NaN", "B_ms: 1", "c_ms: 1e3"])


class CheckTasks(unittest.TestCase):
    def test_a_size_in_the_name_must_be_the_plans_task_count(self):
        cases = [
            ("reschedule_10k_ms", 10000, True),
            ("reschedule_100k_first_ms", 100000, True),
            ("undo_100_renames_10k_ratio", 10000, True),
            ("reschedule_10k_ms", 11638, False),
            ("reschedule_100k_ms", 116518, False),
            ("reschedule_100k_ms", None, False),
            ("documents_read_7mb_cold_ms", None, True),  # no plan size in the name
            ("shell_dispatch_ui_ns", None, True),
        ]
        for name, tasks, fine in cases:
            with self.subTest(name=name, tasks=tasks):
                if fine:
                    benchlib.check_tasks(name, tasks)
                else:
                    with self.assertRaises(SystemExit):
                        benchlib.check_tasks(name, tasks)


if __name__ == "__main__":
    unittest.main()
