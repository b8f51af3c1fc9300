# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps configure build run test clean test-asan test-tsan fuzz

all: build

deps:
	@bash scripts/install-deps.sh

# The benchmarks against their floors, in a build directory of their own;
# not part of `make test`. Prints each target's ratio next to its bound.
.PHONY: bench
BENCH_BUILD ?= build-bench
bench: deps
	@cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS) -DHRG_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target hrg_bench
	@$(BENCH_BUILD)/bench/hrg_bench $(BENCH_ARGS)

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	@bash scripts/run-examples.sh $(BUILD)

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

# The concurrency test under ThreadSanitizer: any data race fails it.
TSAN_BUILD ?= build-tsan
TSAN_ENV = TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1

test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) $(SANITIZER_FLAGS) -DHRG_SANITIZE=thread >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target hrg sample_data test_concurrency
	@$(TSAN_ENV) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -R '^Concurrency'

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

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
