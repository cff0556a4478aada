# Quorvel: the commands a newcomer needs. Each installs what it needs first.
#   make run    build and start the program
#   make test   build and run every test
#   make asan   the same tests under AddressSanitizer and UBSan
#   make fuzz   a short run of every fuzz target (clang, libFuzzer)
#   make bench  build and run the benchmarks

JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_SECONDS ?= 60
FUZZ_SKIP ?=
CMAKE_FLAGS ?=

.PHONY: all deps test-deps configure build check run test asan asan-configure asan-build \
	asan-check fuzz fuzz-build fuzz-run bench clean

all: build

deps:
	@scripts/install-deps

# The tests also run peer programs that read what we write.
test-deps:
	@scripts/install-deps --with-test-tools

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/quorvel

# check and asan-check run the tests of a tree as it stands; test and asan
# build it first. The tests share the machine out in two kinds of slot: a
# core for each test that computes, and as many again for the display tests
# (labelled display), which spend nearly all their time waiting on their
# private X server.
TEST_SLOTS = {"version":{"major":1,"minor":0},"local":[{"cpu":[{"id":"0","slots":$(JOBS)}],"display":[{"id":"0","slots":$(JOBS)}]}]}
run_tests = printf '%s\n' '$(TEST_SLOTS)' >$(1)/test-slots.json && \
	ctest --test-dir $(1) -j $$(( 2 * $(JOBS) )) --resource-spec-file $(abspath $(1))/test-slots.json \
	  --output-on-failure

check:
	$(call run_tests,$(BUILD))

test: test-deps build
	@$(MAKE) --no-print-directory check

# The sanitizer tests and the fuzz targets share one clang tree, built at -O1
# with line tables only: the reports keep their stacks at a fraction of the
# time of a full debug build.
SANITIZE_CONFIGURE = CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
	  -DQV_SANITIZE=ON -DQV_FUZZ=ON -DQV_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null

asan-configure:
	@scripts/install-deps --with-test-tools --with-fuzz
	$(SANITIZE_CONFIGURE)

asan-build: asan-configure
	cmake --build $(ASAN_BUILD) -j $(JOBS)

asan-check:
	export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 && \
	  $(call run_tests,$(ASAN_BUILD))

asan: asan-build
	@$(MAKE) --no-print-directory asan-check

fuzz-build: asan-configure
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target fuzz

fuzz-run:
	scripts/run-fuzz $(ASAN_BUILD) $(FUZZ_SECONDS) $(FUZZ_SKIP)

fuzz: fuzz-build
	@$(MAKE) --no-print-directory fuzz-run

bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
