# Tandrel: the two everyday commands are `make run` and `make test`.
# Each installs the packages it needs that are missing (tools/install-deps),
# configures with CMake when the build directory needs it, and builds what it runs.

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

.PHONY: all build run test benchmarks bench sanitize fuzz format clean

all: build

# tools/configure runs CMake only when the build directory is new or must
# change; the options after CONFIGURE are forced, those with ?= only start a
# new directory. The program's build needs no test or benchmark library.
CONFIGURE = tools/configure $(BUILD) CMAKE_BUILD_TYPE=$(BUILD_TYPE) TANDREL_WERROR=ON
NEW_BUILD = TANDREL_TESTS?=OFF TANDREL_BENCHMARKS?=OFF

# Everything the build directory is configured for.
build:
	@tools/install-deps program
	@$(CONFIGURE) $(NEW_BUILD) -- $(CMAKE_ARGS)
	@cmake --build $(BUILD) -j $(JOBS)

# The program and the files beside it, nothing more.
run:
	@tools/install-deps program
	@$(CONFIGURE) $(NEW_BUILD) -- $(CMAKE_ARGS)
	@cmake --build $(BUILD) --target tandrel -j $(JOBS)
	$(BUILD)/bin/tandrel

test:
	@tools/install-deps program test
	@$(CONFIGURE) TANDREL_TESTS=ON TANDREL_BENCHMARKS?=OFF -- $(CMAKE_ARGS)
	@cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every test again under AddressSanitizer with UndefinedBehaviorSanitizer, and
# under ThreadSanitizer, each in a build directory of its own.
SANITIZERS := $(CURDIR)/tools/sanitizers
sanitize:
	@tools/install-deps program test
	@for kind in address thread; do \
	    dir=$(BUILD)-$$kind; \
	    cmake -S . -B $$dir -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANDREL_WERROR=ON \
	        -DTANDREL_SANITIZE=$$kind -DTANDREL_BENCHMARKS=OFF $(CMAKE_ARGS) && \
	    cmake --build $$dir -j $(JOBS) && \
	    LSAN_OPTIONS=suppressions=$(SANITIZERS)/lsan.supp:print_suppressions=0 \
	    TSAN_OPTIONS="suppressions=$(SANITIZERS)/tsan.supp halt_on_error=1" \
	    UBSAN_OPTIONS=print_stacktrace=1 \
	        ctest --test-dir $$dir --output-on-failure -j $(JOBS) || exit 1; \
	done

# The fuzz targets of fuzz/, built with clang, each run for FUZZ_SECONDS on a
# fresh copy of its seed corpus; a crash fails the target and leaves its input
# in $(BUILD)-fuzz/artifacts/.
FUZZ_SECONDS ?= 20
FUZZERS := wildcards command_line dos_names dos_resolver profile resource_script message_file help_library
fuzz:
	@tools/install-deps program fuzz
	@dir=$(BUILD)-fuzz; \
	CC=clang CXX=clang++ cmake -S . -B $$dir -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTANDREL_FUZZ=ON -DTANDREL_SANITIZE=address -DTANDREL_TESTS=OFF \
	    -DTANDREL_BENCHMARKS=OFF $(CMAKE_ARGS) && \
	cmake --build $$dir --target fuzzers -j $(JOBS) || exit 1; \
	for name in $(FUZZERS); do \
	    echo "== $${name}_fuzzer for $(FUZZ_SECONDS) s"; \
	    rm -rf $$dir/corpus/$$name && mkdir -p $$dir/corpus $$dir/artifacts && \
	    cp -r fuzz/corpus/$$name $$dir/corpus/$$name && \
	    LSAN_OPTIONS=suppressions=$(SANITIZERS)/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
	        $$dir/fuzz/$${name}_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	        -artifact_prefix=$$dir/artifacts/$$name- $$dir/corpus/$$name || exit 1; \
	done

# The benchmarks built (CI keeps them compiling), and built and run.
benchmarks:
	@tools/install-deps program bench
	@$(CONFIGURE) TANDREL_BENCHMARKS=ON TANDREL_TESTS?=OFF -- $(CMAKE_ARGS)
	@cmake --build $(BUILD) --target benchmarks -j $(JOBS)

bench: benchmarks
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; "$$b"; done

format:
	@git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | xargs -r ls -d 2>/dev/null | xargs -r clang-format -i

clean:
	rm -rf $(BUILD)
