# Set-up in two commands: `make run` and `make test`. Everything installs what it needs first.
BUILD   ?= build
JOBS    ?= $(shell nproc)
# Most tests wait on the line, the camera and the window's timers rather than compute, so the
# suite runs two tests a core.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
# Progress lines only: no "Entering directory" from the build's own sub-makes.
MAKEFLAGS += --no-print-directory
LAYOUT  ?= application
FUZZ_SECONDS ?= 20
FUZZ_BUILD ?= $(BUILD)-fuzz
TSAN_BUILD ?= $(BUILD)-tsan
TSAN_REPEAT ?= 50
PREFIX  ?= /usr/local

# Qt wants a private runtime directory; a desktop session has one, a container or CI often
# not, and Qt would say so on every start of every program and test.
ifeq ($(XDG_RUNTIME_DIR),)
export XDG_RUNTIME_DIR := $(abspath $(BUILD))/runtime
endif

.PHONY: all deps configure build test run sanitize tsan fuzz separate bench install package clean

all: build

deps:
	@scripts/install-deps

CONFIGURE = mkdir -p -m 700 $(XDG_RUNTIME_DIR) && \
  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

configure: deps
	@$(CONFIGURE)

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --progress --output-on-failure -j$(TEST_JOBS) --timeout 300

# The whole suite built with the address and undefined-behaviour sanitizers.
sanitize: deps
	@mkdir -p -m 700 $(XDG_RUNTIME_DIR)
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DCAMADJUST_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-asan -j$(JOBS)
	cd $(BUILD)-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS) --timeout 600

# The serial component's tests, where the watcher thread lives, with the thread sanitizer:
# shuffled and repeated, stopping at the first report. The window tests are left out: the
# system's Qt is not instrumented and the sanitizer would report only its internals.
tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCAMADJUST_TSAN=ON >/dev/null
	@cmake --build $(TSAN_BUILD) --target serial_tests -j$(JOBS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(TSAN_BUILD)/bin/serial_tests \
	  --gtest_shuffle --gtest_repeat=$(TSAN_REPEAT) --gtest_brief=1

# A short bounded run of every libFuzzer target (clang).
fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCAMADJUST_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS)
	@scripts/run-fuzz $(FUZZ_BUILD)/bin $(FUZZ_SECONDS)

# Every target compiled file by file, as without the unity build: a file that no longer
# compiles alone (an include it takes from a neighbour in its batch) shows here. Build only.
separate: deps
	@mkdir -p -m 700 $(XDG_RUNTIME_DIR)
	@cmake -S . -B $(BUILD)-separate -DCMAKE_BUILD_TYPE=Debug -DCAMADJUST_UNITY=OFF >/dev/null
	@cmake --build $(BUILD)-separate -j$(JOBS)

bench: build
	@scripts/run-bench $(BUILD)/bin

# Starts the virtual camera on a pseudo-terminal and the tool against it.
# LAYOUT=application|adjust|debug|all chooses the program. Builds only that program and the
# camera, after checking that a window can open at all; `make test` builds the rest. Should
# make itself be killed, the kernel ends the script, which ends both.
run: deps
	@scripts/run-tool --program $(LAYOUT) >/dev/null
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j$(JOBS) --target camsim $$(scripts/run-tool --program $(LAYOUT))
	@setpriv --pdeathsig TERM scripts/run-tool $(BUILD)/bin $(LAYOUT)

# The programs, manual pages, desktop entries, icon and documentation under PREFIX, in the GNU
# layout, staged below DESTDIR when given. An existing build is not configured again (the usual
# `make` then `sudo make install`).
install:
	@[ -f $(BUILD)/CMakeCache.txt ] || $(MAKE) configure
	@cmake --build $(BUILD) -j$(JOBS)
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package of the same installation, under /usr, in the build folder.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-separate $(TSAN_BUILD) $(FUZZ_BUILD)
