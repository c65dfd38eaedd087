# Vendrix Schedule: the two commands a developer needs are `make run` and `make test`.
# Every target installs what is missing first (scripts/setup), so a fresh Debian 12
# machine needs nothing else.

SHELL := /bin/bash
.SHELLFLAGS := -eo pipefail -c
JOBS ?= $(shell nproc)

BUILD      ?= build
WASM_BUILD ?= build-wasm
ASAN_BUILD ?= build-asan
TEST_BUILD ?= build-test
DEV_BUILD  ?= build-dev
FUZZ_BUILD ?= build-fuzz

export NODE_PATH := /usr/share/nodejs
CMAKE_COMMON := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: all setup wasm web web-dev native dev test-build run install test test-format test-native test-asan test-web \
        test-wasm test-browser test-window test-fuzz test-bench bench format clean

all: native

setup:
	@scripts/setup

# The core compiled to WebAssembly, for the page and its parse worker.
wasm: setup
	@[ -f $(WASM_BUILD)/build.ninja ] || emcmake cmake -S . -B $(WASM_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVENDRIX_BENCH=OFF
	cmake --build $(WASM_BUILD) -j $(JOBS)

# The page, bundled into dist-schedule (the shell embeds it).
web: wasm
	cd web && npm run --silent build

native: web
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The development build: its page (dist-schedule-dev) and shell reach the cloud stand-in
# on 127.0.0.1:3001 instead of the configured service origins.
web-dev: wasm
	cd web && VENDRIX_DEV_BUILD=1 npm run --silent build

dev: web-dev
	@[ -f $(DEV_BUILD)/build.ninja ] || cmake -S . -B $(DEV_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDRIX_DEV_BUILD=ON -DVENDRIX_BENCH=OFF -DVENDRIX_DIST_DIR=$(CURDIR)/dist-schedule-dev
	cmake --build $(DEV_BUILD) -j $(JOBS) --target vendrix-schedule vendrix-cloud-standin

# The shell that accepts WebDriver automation; only window tests use it. It is a
# development build too, so that the window tests can show the stand-in's pages.
test-build: web
	@[ -f $(TEST_BUILD)/build.ninja ] || cmake -S . -B $(TEST_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDRIX_TEST_BUILD=ON -DVENDRIX_DEV_BUILD=ON -DVENDRIX_BENCH=OFF
	cmake --build $(TEST_BUILD) -j $(JOBS) --target vendrix-schedule vendrix-cloud-standin

# The program of the development build beside the cloud stand-in, which stops with it.
run: dev
	scripts/run-dev $(DEV_BUILD)

# Installs the program, its launcher entry, the Project XML file type and the icon
# under PREFIX (staged under DESTDIR when given, as packagers do).
PREFIX ?= /usr/local
install: native
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

test: native test-build
	$(MAKE) --no-print-directory test-format test-native test-wasm test-web test-browser test-window test-asan test-fuzz test-bench
	@echo "make test: every suite passed"

# The layout of every half is pinned: .clang-format files for the C++ halves,
# web/.prettierrc.json for the page. `make format` applies them.
CXX_SOURCES = git ls-files '*.cpp' '*.h' '*.c' | grep -v '^third_party/'

format: setup
	$(CXX_SOURCES) | xargs clang-format -i
	cd web && npx prettier --write --log-level warn .

test-format: setup
	$(CXX_SOURCES) | xargs clang-format --dry-run --Werror
	cd web && npx prettier --check --log-level warn .

test-native:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE window

test-asan: setup
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DVENDRIX_SANITIZE=ON -DVENDRIX_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE window

# Every core/wasm_tests/NAME.cpp must have become a test program, and there
# must be some: a step that finds none has tested nothing.
test-wasm:
	@tests=$$(ls core/wasm_tests/*.cpp 2>/dev/null) || { echo "test-wasm: no tests in core/wasm_tests"; exit 1; }; \
	for src in $$tests; do \
	  t=$(WASM_BUILD)/core/$$(basename $$src .cpp)_wasm_test.js; \
	  [ -f $$t ] || { echo "test-wasm: $$t was not built (make wasm)"; exit 1; }; \
	  echo "== $$t"; node --no-experimental-fetch $$t; \
	done

test-web:
	cd web && npx tsc --noEmit -p . && npm run --silent test

test-browser:
	cd web && npm run --silent test:browser

test-window:
	ctest --test-dir $(TEST_BUILD) --output-on-failure -L window

test-fuzz:
	@scripts/fuzz $(FUZZ_BUILD) 60

# Every benchmark group once, with the fewest repetitions: each is built and
# runs on every change; the figures are written to $(BUILD)/bench-smoke.txt
# and not judged.
test-bench:
	python3 -m unittest scripts/benchlib_test.py
	@scripts/bench --smoke

bench: native test-build
	@scripts/bench

clean:
	rm -rf $(BUILD) $(WASM_BUILD) $(ASAN_BUILD) $(TEST_BUILD) $(DEV_BUILD) $(FUZZ_BUILD) dist-schedule dist-schedule-dev web/gen
