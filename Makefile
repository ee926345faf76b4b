# make test: install what is missing, build, run the tests.
# make run:  install what is missing, build, start the program (ARGS="..." for the command line).
# make pictures: the README's screenshots from the real windows under Xvfb, into docs/pictures/.
# make tsan: the engine tests built with the thread sanitizer in build-tsan (a race fails the run).
# make asan: the engine tests built with the address and undefined-behaviour
#            sanitizers in build-asan, every test once, split over JOBS processes
#            side by side (any finding fails the run); then every fuzz target
#            over its seed corpus, without mutation (with one parser, then with
#            segments on worker threads).
# make asan-build: only the build of make asan (its first step).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build test run bench tsan asan asan-build pictures clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: build
	@./$(BUILD_DIR)/sorvex $(ARGS)

tsan: bootstrap
	@cmake -S . -B build-tsan -G Ninja -DSORVEX_TSAN=ON -DSORVEX_BUILD_UI=OFF -DSORVEX_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target sorvex_tests
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ./build-tsan/tests/sorvex_tests --gtest_brief=1

asan-build: bootstrap
	@cmake -S . -B build-asan -G Ninja -DSORVEX_ASAN=ON -DSORVEX_BUILD_UI=OFF -DSORVEX_BUILD_BENCH=OFF >/dev/null
	@begin=$$(date +%s); cmake --build build-asan -j $(JOBS) --target sorvex_tests fuzz_seeds && \
	  echo "asan: build took $$(( $$(date +%s) - begin )) s"

asan: asan-build
	@ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
	  scripts/run-shards $(JOBS) ./build-asan/tests/sorvex_tests --gtest_brief=1
	@cd build-asan && ctest -R '^fuzz_seeds[.]' --no-tests=error -j $(JOBS) --output-on-failure

pictures: build
	@scripts/make-pictures

bench: build
	@ls $(BUILD_DIR)/bench

clean:
	@rm -rf $(BUILD_DIR)
