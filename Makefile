# The two commands: `make run` and `make test`. Both install the Debian packages
# a new machine lacks (and only those), configure, and build.

BUILD_DIR   ?= build
BUILD_TYPE  ?= Debug
JOBS        ?= $(shell nproc)

PACKAGES := juce-modules-source juce-tools cmake ninja-build ccache lld pkg-config g++ \
            libgtest-dev libgmock-dev libbenchmark-dev libasound2-dev libjack-jackd2-dev \
            libfreetype-dev libfontconfig-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev \
            libxcursor-dev libxcomposite-dev libxrender-dev libgl-dev libcurl4-gnutls-dev \
            libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libmp3lame-dev lame librubberband-dev \
            xvfb xauth

# Only `make fuzz` needs clang and its fuzzer runtime.
FUZZ_PACKAGES := clang-14 libclang-rt-14-dev
FUZZ_SECONDS ?= 60

export CCACHE_SLOPPINESS := time_macros,pch_defines,include_file_mtime,include_file_ctime

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh $(PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	@bash scripts/run-app.sh $(BUILD_DIR)/Kestrova

test: build
	@bash scripts/run-tests.sh $(BUILD_DIR) $(JOBS)

bench: deps
	@cmake -S . -B $(BUILD_DIR)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLMARK_BUILD_TESTS=OFF -DQUELLMARK_BUILD_BENCHMARKS=ON > /dev/null
	@cmake --build $(BUILD_DIR)-bench --parallel $(JOBS)
	@for b in $(BUILD_DIR)-bench/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

# Builds the fuzz targets with clang in a directory of their own and runs each for
# FUZZ_SECONDS (JOBS targets at once).
fuzz: deps
	@bash scripts/install-deps.sh $(FUZZ_PACKAGES)
	@bash fuzz/run-fuzzers.sh $(BUILD_DIR)-fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	@rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-fuzz
