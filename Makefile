# Set-up, build, run and test. `make run` and `make test` are all a fresh
# Debian 12 machine needs.
BUILD ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
XVFB = xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96 -nolisten tcp"

.PHONY: all deps configure build run test test-unit bench fuzz fuzz-smoke sanitize clean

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

# AddressSanitizer + UndefinedBehaviorSanitizer build in its own folder, plug-ins
# included, running the unit and ui tests. Leaks of outside libraries are
# suppressed in cmake/sanitize/lsan.supp; tests that fault on purpose
# (label `fault`) are left out: the sanitizers stop at those very faults.
sanitize: deps
	@[ -f $(BUILD)-sanitize/build.ninja ] || cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DTOLVEX_SANITIZE=address,undefined -DTOLVEX_BENCH=OFF
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && env -u DISPLAY $(XVFB) ctest -j $(JOBS) -L '^(unit|ui)$$' -LE '^fault$$' \
		--output-on-failure --timeout 1800

bench: deps
	@scripts/deps.sh scripts/packages-bench.txt
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVEX_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@echo "benchmark programs are in $(BUILD)-bench/bin"

# libFuzzer targets and their seed corpora, in their own clang build folder.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVEX_FUZZ=ON -DTOLVEX_BENCH=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target tolvex_fuzzers
	@echo "fuzz programs are in $(BUILD)-fuzz/bin, their seeds in $(BUILD)-fuzz/fuzz-seeds"

# Every fuzzer for FUZZ_SECONDS from its seeds, JOBS at once; fails on a finding.
FUZZ_SECONDS ?= 60
fuzz-smoke: fuzz
	scripts/fuzz_smoke.sh $(BUILD)-fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf $(BUILD)
