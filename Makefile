# make test: install what is missing, build, run the tests.
# make run:  install what is missing, build, start the program (ARGS="..." for the command line).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build test run bench clean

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

bench: build
	@ls $(BUILD_DIR)/bench

clean:
	@rm -rf $(BUILD_DIR)
