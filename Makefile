# Tilva: build, run and test over CMake presets.
PRESET ?= default
JOBS ?= $(shell nproc)
BUILD_DIR = build/$(PRESET)

.PHONY: all deps ensure-deps configure build run test bench asan format package clean

all: build

deps:
	@scripts/deps.sh

# Quick check used by run/test: installs only when something is missing.
ensure-deps:
	@scripts/deps.sh --quiet

configure: ensure-deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/host/tilva $(ARGS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

bench: ensure-deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target tilva_bench tilva tilva-sync-server
	@build/release/bench/tilva_bench $(BENCH_ARGS)

# The Debian packages (tilva and tilva-sync-server), optimised, into build/package.
package: ensure-deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target tilva tilva-sync-server
	@cd build/release && cpack -G DEB -B $(CURDIR)/build/package >/dev/null
	@ls $(CURDIR)/build/package/*.deb

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build
