# The two commands of the README: `make run` and `make test`.
# `make test SANITIZE=1` builds and runs the tests under AddressSanitizer and UBSan,
# `make test SANITIZE=thread` under ThreadSanitizer.
# `make bench` runs the benchmarks (Release build).

SANITIZE ?= 0
JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD ?= build/asan
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVEX_SANITIZE=ON -DKOLVEX_BENCH=OFF
else ifeq ($(SANITIZE),thread)
BUILD ?= build/tsan
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVEX_SANITIZE_THREAD=ON -DKOLVEX_BENCH=OFF
else
BUILD ?= build/main
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif
BENCH_BUILD ?= build/release
FUZZ_BUILD ?= build/fuzz


.PHONY: setup configure build test run bench fuzz clean

setup:
	@scripts/setup

$(BUILD)/build.ninja: | setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

run: build
	scripts/run $(BUILD)

bench: setup
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target kolvex_bench
	$(BENCH_BUILD)/kolvex_bench $(BENCH_ARGS)

fuzz: setup
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVEX_FUZZ=ON -DKOLVEX_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/fuzz $(FUZZ_BUILD)

clean:
	rm -rf build
