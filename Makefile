# Set-up, build, run and test. `make run` and `make test` are all a fresh
# Debian 12 machine needs.
BUILD ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
XVFB = xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96 -nolisten tcp"

.PHONY: all deps configure build run test test-unit bench fuzz clean

all: build

deps:
	@scripts/deps.sh

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/tolvex

test: build
	cd $(BUILD) && env -u DISPLAY $(XVFB) ctest -j $(JOBS) --output-on-failure --timeout 900

# Only the fast tests that need no display.
test-unit: build
	cd $(BUILD) && ctest -j $(JOBS) -L unit --output-on-failure

bench: deps
	@scripts/deps.sh scripts/packages-bench.txt
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVEX_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@echo "benchmark programs are in $(BUILD)-bench/bin"

# libFuzzer targets, in their own clang build folder.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVEX_FUZZ=ON -DTOLVEX_BENCH=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	@echo "fuzz programs are in $(BUILD)-fuzz/bin"

clean:
	rm -rf $(BUILD)
