# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps configure build run test clean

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

clean:
	rm -rf $(BUILD)
