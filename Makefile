# The two commands a new user needs: `make demo` and `make test`. CMake does the real work.
BUILD ?= build
DEMO_DIR = $(BUILD)/demo

.PHONY: all build test demo clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) --parallel 2

# The tests also run the real program with a fast clock (libfaketime) and check the man pages;
# on a fresh machine the first run installs those tools.
test: build
	tools/ensure-test-tools.sh
	ctest --test-dir $(BUILD) --output-on-failure --parallel 2

# Converts a fresh copy of the sample database in a scratch directory, showing its files with
# grtbook-inspect before and after. At a terminal you answer the prompt yourself; in a script the
# answer is P. Declining (exit status 3) is not a failure.
demo: build
	rm -rf $(DEMO_DIR)
	mkdir -p $(DEMO_DIR)
	cp examples/door.cfg examples/cat*.dat $(DEMO_DIR)/
	@echo "Sample database copied from examples/ to $(DEMO_DIR). Its files before the conversion:"
	cd $(DEMO_DIR) && ../grtbook-inspect cat*.dat
	cd $(DEMO_DIR) && if [ -t 0 ]; then \
	    ../grtbook-upgrade door.cfg; \
	  else \
	    printf P | ../grtbook-upgrade door.cfg; \
	  fi; status=$$?; [ $$status -eq 0 ] || [ $$status -eq 3 ]
	@echo "The files after the run:"
	cd $(DEMO_DIR) && ../grtbook-inspect cat*.dat

clean:
	rm -rf $(BUILD)
