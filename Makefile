# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps configure build run test clean test-asan test-tsan test-noprefetch fuzz install package

all: build

deps:
	@bash scripts/install-deps.sh

# The benchmarks against their floors, in a build directory of their own;
# not part of `make test`. Prints each target's ratio next to its bound.
.PHONY: bench bench-serve
BENCH_BUILD ?= build-bench
bench: deps
	@cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS) -DHRG_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target hrg_bench
	@$(BENCH_BUILD)/bench/hrg_bench $(BENCH_ARGS)
	@$(MAKE) --no-print-directory bench-python
	@$(MAKE) --no-print-directory bench-serve

# The Python package's figures against their bounds (part of `make bench`).
.PHONY: bench-python
bench-python: deps
	@cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS) -DHRG_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target hrg hrg_cli sample_data hrg_process_loop
	@/usr/bin/python3 bench/python/python_bench.py --build $(BENCH_BUILD) $(PYTHON_BENCH_ARGS)

# The load bench of `hrg serve` alone: wrk on loopback next to CS_Process
# in process, and a JSON Lines batch next to `hrg group`, with their bounds.
bench-serve: deps
	@cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS) -DHRG_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target hrg_serve_bench sample_data
	@$(BENCH_BUILD)/hrg_serve_bench

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	@bash scripts/run-examples.sh $(BUILD)

# The whole suite again with every look-ahead load compiled out: the
# prefetches may change no result.
NOPREFETCH_BUILD ?= build-noprefetch

test-noprefetch:
	@$(MAKE) --no-print-directory test BUILD=$(NOPREFETCH_BUILD) CMAKE_FLAGS="$(CMAKE_FLAGS) -DHRG_PREFETCH=OFF"

# Installs the build under PREFIX (bin/, lib/<multiarch>/, include/, share/);
# DESTDIR, when set, is put before it as usual.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package $(BUILD)/hrg_<version>_amd64.deb.
package: build
	@cd $(BUILD) && cpack -G DEB

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer: any
# report aborts the test that made it, and so fails the run.
ASAN_BUILD ?= build-asan
SANITIZER_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DCMAKE_C_FLAGS=-g
ASAN_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
	UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) $(SANITIZER_FLAGS) -DHRG_SANITIZE=address,undefined >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@$(ASAN_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The concurrency test, and the tests of hrg serve (whose server then runs
# under ThreadSanitizer too), under ThreadSanitizer: any data race fails them.
TSAN_BUILD ?= build-tsan
TSAN_ENV = TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/serve/tsan.supp

test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) $(SANITIZER_FLAGS) -DHRG_SANITIZE=thread >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target hrg sample_data test_concurrency test_serve
	@$(TSAN_ENV) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -R '^(Concurrency|ServeTest|ServeInterfaceTest)\.'

# The libFuzzer targets of fuzz/, built with clang, each run for FUZZ_SECONDS
# over the committed and generated seeds; a finding stops the run and leaves
# the input in $(FUZZ_BUILD)/artifacts/. fuzz/run.sh holds each target's
# settings.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS = request tables rules prepare

.PHONY: fuzz-build fuzz-long
fuzz-build: deps
	@bash fuzz/install-deps.sh
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		$(SANITIZER_FLAGS) -DHRG_SANITIZE=address,undefined,fuzzer-no-link -DHRG_BUILD_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZERS))

fuzz: fuzz-build
	@$(ASAN_ENV) bash fuzz/run.sh $(FUZZ_BUILD) time $(FUZZ_SECONDS) $(FUZZERS)

# Every target with FUZZ_WORKERS processes until together they made
# FUZZ_LONG_RUNS executions, one target after another; prints each target's
# executions and the coverage of what it kept. Hours, not for CI.
FUZZ_LONG_RUNS ?= 10000000
FUZZ_WORKERS ?= 4

fuzz-long: fuzz-build
	@$(ASAN_ENV) bash fuzz/run.sh $(FUZZ_BUILD) runs $(FUZZ_LONG_RUNS) $(FUZZ_WORKERS) $(FUZZERS)

# The Windows build: hrg.dll and hrg.exe cross-built with MinGW-w64 into
# $(WINDOWS_BUILD)/. The build packs the sample data with hrg.exe under Wine,
# in a Wine prefix of its own; its server is started first (so no test
# inherits it) and stopped at the end.
WINDOWS_BUILD ?= build-windows
WINDOWS_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
WINE = bash scripts/wine.sh $(WINDOWS_BUILD)/wineprefix

.PHONY: windows test-windows windows-configure
windows-configure:
	@bash scripts/install-deps.sh --windows
	@cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		$(WINDOWS_FLAGS) >/dev/null

windows: windows-configure
	@$(WINE) start
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target hrg hrg_cli sample_data; \
		status=$$?; $(WINE) stop; exit $$status

# Every test that needs no POSIX shell, under Wine, plus the Windows-only
# ones: the export table, a C host grouping the examples, hrg.exe on them.
test-windows: windows-configure
	@$(WINE) start
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) && \
		ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS); \
		status=$$?; $(WINE) stop; exit $$status

clean:
	rm -rf $(BUILD) $(NOPREFETCH_BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD)
