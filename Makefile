# The two commands a new user needs: `make demo` and `make test`. CMake does the real work.
BUILD ?= build

.PHONY: all build test demo clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) --parallel 2

test: build
	ctest --test-dir $(BUILD) --output-on-failure --parallel 2

demo: build
	@echo "The sample database arrives with the whole program; for now this only builds."

clean:
	rm -rf $(BUILD)
