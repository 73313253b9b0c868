# Tandrel: the two everyday commands are `make run` and `make test`.
# Both install what is missing (tools/install-deps), then configure and build with CMake.

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test bench format clean

all: build

deps:
	@tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTANDREL_WERROR=ON $(CMAKE_ARGS)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/tandrel

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; "$$b"; done

format:
	@git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | xargs -r ls -d 2>/dev/null | xargs -r clang-format -i

clean:
	rm -rf $(BUILD)
