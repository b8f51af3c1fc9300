# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps configure build run test clean test-asan test-tsan test-noprefetch fuzz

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

# The whole suite again with every look-ahead load compiled out: the
# prefetches may change no result.
NOPREFETCH_BUILD ?= build-noprefetch

test-noprefetch:
	@$(MAKE) --no-print-directory test BUILD=$(NOPREFETCH_BUILD) CMAKE_FLAGS="$(CMAKE_FLAGS) -DHRG_PREFETCH=OFF"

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
# over the committed seeds; a finding stops the run and leaves the input in
# $(FUZZ_BUILD)/artifacts/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS = request tables rules

fuzz: deps
	@bash fuzz/install-deps.sh
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		$(SANITIZER_FLAGS) -DHRG_SANITIZE=address,undefined,fuzzer-no-link -DHRG_BUILD_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZERS))
	@mkdir -p $(FUZZ_BUILD)/artifacts
	@for f in $(FUZZERS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$f; \
		echo "fuzz_$$f: $(FUZZ_SECONDS) s"; \
		$(ASAN_ENV) $(FUZZ_BUILD)/fuzz/fuzz_$$f $(FUZZ_BUILD)/corpus/$$f fuzz/corpus/$$f \
			$$( [ -f fuzz/$$f.dict ] && echo -dict=fuzz/$$f.dict ) \
			-max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_BUILD)/artifacts/$$f- 2>$(FUZZ_BUILD)/fuzz_$$f.log \
			|| { tail -n 60 $(FUZZ_BUILD)/fuzz_$$f.log; exit 1; }; \
		grep -E "^stat::number_of_executed_units|^Done" $(FUZZ_BUILD)/fuzz_$$f.log; \
	done; \
	echo "fuzz: $(words $(FUZZERS)) passed, 0 failed"

clean:
	rm -rf $(BUILD) $(NOPREFETCH_BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
