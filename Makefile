# The two commands: `make run` and `make test`. Both install the Debian packages
# a new machine lacks (and only those), configure, and build.

# BUILD_TYPE=Debug (the default) is the fast test build; DEBUG=1 (BUILD_TYPE=Debugging)
# builds with -Og -g for a debugger, in a build directory of its own.
BUILD_TYPE  ?= Debug
ifeq ($(DEBUG),1)
    BUILD_TYPE := Debugging
endif
ifeq ($(BUILD_TYPE),Debug)
    BUILD_DIR ?= build
else
    BUILD_DIR ?= build-$(shell echo $(BUILD_TYPE) | tr A-Z a-z)
endif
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

.PHONY: all deps configure build run test bench fuzz sanitize tsan clean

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

# AddressSanitizer and UndefinedBehaviorSanitizer: every test, then a short fuzz run.
sanitize: deps
	@cmake -S . -B $(BUILD_DIR)-asan -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUELLMARK_SANITIZE=address,undefined $(CMAKE_ARGS) > /dev/null
	@cmake --build $(BUILD_DIR)-asan --parallel $(JOBS)
	@bash scripts/run-sanitized-tests.sh address $(BUILD_DIR)-asan $(JOBS)
	@if [ -f scripts/fuzz-short.sh ]; then bash scripts/fuzz-short.sh $(BUILD_DIR)-fuzz; fi

# ThreadSanitizer: the cross-thread stress tests (every test whose name holds "Stress").
tsan: deps
	@cmake -S . -B $(BUILD_DIR)-tsan -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUELLMARK_SANITIZE=thread $(CMAKE_ARGS) > /dev/null
	@cmake --build $(BUILD_DIR)-tsan --parallel $(JOBS)
	@bash scripts/run-sanitized-tests.sh thread $(BUILD_DIR)-tsan $(JOBS) '*Stress*'

clean:
	@rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-fuzz $(BUILD_DIR)-asan $(BUILD_DIR)-tsan
