# The two commands a new user needs: `make demo` and `make test`. CMake does the real work. Each
# target that needs more than make, CMake and a compiler installs it first, or says what to
# install, through tools/ensure-test-tools.sh.
BUILD ?= build
DEMO_DIR = $(BUILD)/demo
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
ENSURE = tools/ensure-test-tools.sh

.PHONY: all build programs test mutants demo demo-downgrade deb clean windows windows-test cross-test \
  fresh-machine-check

# The programs need only CMake and a C++ compiler, which the README's first line installs; without
# them, that line is what to run.
BUILD_TOOLS_CHECK = command -v cmake >/dev/null && \
  { command -v c++ || command -v g++ || command -v clang++; } >/dev/null || \
  { echo "Building needs make, CMake and a C++20 compiler. On Debian or Raspberry Pi OS:" >&2; \
    echo "  sudo apt-get install --no-install-recommends make cmake g++" >&2; exit 1; }

# The programs that `make programs` and the cross builds make; a new program is one more name here.
PROGRAMS = grtbook-upgrade grtbook-downgrade grtbook-inspect

all: build

# Everything: the programs, the tests and, when Google Benchmark is installed, the benchmark.
build:
	$(ENSURE)
	$(CONFIGURE) -DBUILD_TESTING=ON
	cmake --build $(BUILD) --parallel 2

# The three programs alone. A first configure here leaves the tests out, so that a compiler and CMake
# are all it needs; a build directory that exists keeps its settings.
programs:
	@$(BUILD_TOOLS_CHECK)
	$(CONFIGURE) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF)
	cmake --build $(BUILD) --parallel 2 --target $(PROGRAMS)

# The tests also run the real program with a fast clock (libfaketime), check the man pages, build
# the package and share files over SSH; on a fresh machine the first run installs those tools.
# Warnings are errors here. The run ends with each skipped test and its reason.
test:
	$(ENSURE)
	$(CONFIGURE) -DBUILD_TESTING=ON -DGRTBOOK_WERROR=ON
	cmake --build $(BUILD) --parallel 2
	ctest --test-dir $(BUILD) --output-on-failure --parallel 2; status=$$?; \
	  tools/skipped-tests.sh $(BUILD); exit $$status

# The proof that the tests notice a safety step taken out: each mutant of tools/mutants.txt is
# applied in turn to a copy of the source in $(BUILD)/mutants, built there, and run against the
# tests the table names; every one must make a test fail. `tools/mutants.sh ID...` runs a few.
mutants:
	$(ENSURE)
	tools/mutants.sh --work $(BUILD)/mutants

# Converts a fresh copy of the sample database in a scratch directory, showing its files with
# grtbook-inspect before and after. At a terminal you answer the prompt yourself; in a script the
# answer is P. Declining (exit status 3) is not a failure.
demo: programs
	rm -rf $(DEMO_DIR)
	mkdir -p $(DEMO_DIR)
	cp examples/door.cfg examples/cat*.dat $(DEMO_DIR)/
	@echo "Sample database copied from examples/ to $(DEMO_DIR). Its files before the conversion:"
	cd $(DEMO_DIR) && ../grtbook-inspect --cards cat*.dat
	cd $(DEMO_DIR) && if [ -t 0 ]; then \
	    ../grtbook-upgrade door.cfg; \
	  else \
	    printf P | ../grtbook-upgrade door.cfg; \
	  fi; status=$$?; [ $$status -eq 0 ] || [ $$status -eq 3 ]
	@echo "The files after the run:"
	cd $(DEMO_DIR) && ../grtbook-inspect --cards cat*.dat

# After `make demo`: takes the converted sample database back to the old layout with
# grtbook-downgrade, checks with grtbook-inspect --compare that every card came back, and converts
# it up again, as an operator would after a return to door 1.3. A copy of the converted files is
# kept in $(DEMO_DIR)/converted for the comparison.
demo-downgrade: programs
	test -f $(DEMO_DIR)/cat1.dat || $(MAKE) demo
	rm -rf $(DEMO_DIR)/converted
	mkdir -p $(DEMO_DIR)/converted
	cp $(DEMO_DIR)/cat*.dat $(DEMO_DIR)/converted/
	cd $(DEMO_DIR) && if [ -t 0 ]; then \
	    ../grtbook-downgrade door.cfg; \
	  else \
	    printf P | ../grtbook-downgrade door.cfg; \
	  fi; status=$$?; [ $$status -eq 0 ] || [ $$status -eq 3 ]
	@echo "The files after the way back, and the check against the converted copy:"
	cd $(DEMO_DIR) && ../grtbook-inspect --cards cat*.dat
	cd $(DEMO_DIR) && ../grtbook-inspect --compare converted .
	@echo "And up again:"
	cd $(DEMO_DIR) && printf P | ../grtbook-upgrade door.cfg

# The Debian package, built from debian/ by dpkg-buildpackage as Debian builds its own (it needs
# dpkg-dev, debhelper and CMake, and installs them first), into $(BUILD): grtbook-upgrade_VERSION_ARCH.deb with its .changes
# and .buildinfo. ARCH=arm64, armhf or i386 cross-builds the package for that machine with Debian's
# cross compilers, into build-ARCH (or the BUILD given); `make deb BUILD=build-arm64` means the same.
# (An ARCH that comes from the environment, as some systems set it, is not taken for one.)
DEB_ARCH = $(if $(filter command line,$(origin ARCH)),$(ARCH),$(patsubst build-%,%,$(filter \
  $(CROSS_TARGETS:%=build-%),$(BUILD))))
DEB_DIR = $(abspath $(if $(and $(DEB_ARCH),$(filter build,$(BUILD))),build-$(DEB_ARCH),$(BUILD)))
# The version is the changelog's newest, read here without dpkg-dev, which may not be installed yet.
DEB_NAME = grtbook-upgrade_$(shell sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' \
  debian/changelog)_$(or $(DEB_ARCH),$(shell dpkg --print-architecture))

deb:
	$(ENSURE) deb$(if $(DEB_ARCH),-$(DEB_ARCH))
	mkdir -p $(DEB_DIR)
	GRTBOOK_DEB_DIR=$(DEB_DIR) DEB_BUILD_OPTIONS="nocheck $(DEB_BUILD_OPTIONS)" \
	  dpkg-buildpackage -us -uc -b $(if $(DEB_ARCH),-a $(DEB_ARCH)) \
	  --buildinfo-option=-u$(DEB_DIR) --buildinfo-file=$(DEB_DIR)/$(DEB_NAME).buildinfo \
	  --changes-option=-u$(DEB_DIR) --changes-file=$(DEB_DIR)/$(DEB_NAME).changes
	@echo "The package: $(DEB_DIR)/$(DEB_NAME).deb"

# The Windows programs, cross-built with MinGW-w64, linked statically and stripped, for 32-bit
# (x86, i686-w64-mingw32: Windows 7 to 10 where the door runs under NTVDM) and 64-bit Windows
# (x86_64): $(WINDOWS_BUILD)/ARCH/grtbook-upgrade.exe, grtbook-downgrade.exe and
# grtbook-inspect.exe, and a zip for each, $(WINDOWS_BUILD)/grtbook-upgrade-windows-x86.zip and
# ...-x86_64.zip, with the operator's guide, the README and the manual pages in HTML. windows-test
# runs, for both, the tests that hold on Windows under Wine (the 32-bit ones under 32-bit Wine),
# and compares each .exe's screens and conversion of the sample database with the Linux program's.
WINDOWS_BUILD ?= build-windows
WINDOWS_ARCHES = x86 x86_64

.PHONY: $(WINDOWS_ARCHES:%=windows-%)
windows: $(WINDOWS_ARCHES:%=windows-%)

$(WINDOWS_ARCHES:%=windows-%): windows-%:
	$(ENSURE) windows
	cmake -S . -B $(WINDOWS_BUILD)/$* -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-$*.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DGRTBOOK_LINUX_UPGRADE=$(abspath $(BUILD))/grtbook-upgrade \
	  $(WINDOWS_OPTIONS)
	cmake --build $(WINDOWS_BUILD)/$* --parallel 2
	cd $(WINDOWS_BUILD)/$* && cpack -G ZIP
	cp $(WINDOWS_BUILD)/$*/grtbook-upgrade-windows-$*.zip $(WINDOWS_BUILD)/

windows-test: build windows
	$(ENSURE) windows-test
	for arch in $(WINDOWS_ARCHES); do \
	  cmake --build $(WINDOWS_BUILD)/$$arch --parallel 2 --target grtbook_tests && \
	  ctest --test-dir $(WINDOWS_BUILD)/$$arch --output-on-failure || exit 1; \
	done

# The Linux programs for a Raspberry Pi (arm64, armhf) or an old PC (i386), cross-built with
# Debian's cross compilers (g++-aarch64-linux-gnu, g++-arm-linux-gnueabihf, g++-i686-linux-gnu) in
# build-arm64, build-armhf and build-i386. `make deb BUILD=build-arm64` then packages one of them.
# cross-test builds the tests for each and runs them under qemu-user, programs and all, and checks
# that each converts the sample database as this machine's own program does.
CROSS_TARGETS = arm64 armhf i386
CROSS_CONFIGURE = cmake -S . -B build-$@ -DCMAKE_TOOLCHAIN_FILE=cmake/linux-$@.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRTBOOK_NATIVE_UPGRADE=$(abspath $(BUILD))/grtbook-upgrade
.PHONY: $(CROSS_TARGETS) $(CROSS_TARGETS:%=cross-test-%)

$(CROSS_TARGETS):
	$(ENSURE) cross-$@
	$(CROSS_CONFIGURE) $(if $(wildcard build-$@/CMakeCache.txt),,-DBUILD_TESTING=OFF) $(CROSS_OPTIONS)
	cmake --build build-$@ --parallel 2 --target $(PROGRAMS)

cross-test: $(CROSS_TARGETS:%=cross-test-%)

$(CROSS_TARGETS:%=cross-test-%): cross-test-%: programs
	$(ENSURE) cross-test-$*
	$(MAKE) --no-print-directory $* CROSS_OPTIONS="-DBUILD_TESTING=ON -DGRTBOOK_WERROR=ON $(CROSS_OPTIONS)"
	cmake --build build-$* --parallel 2
	ctest --test-dir build-$* --output-on-failure --parallel 2; status=$$?; \
	  tools/skipped-tests.sh build-$*; exit $$status

# A newcomer's first steps on a fresh machine: a minimal root file system of this machine's Debian
# release (mmdebstrap, from the configured package sources) with git, the committed sources cloned
# into /root there, then the set-up line of README.md and `make demo`, as written. Any error fails
# it. FRESH_OPTIONS=--full runs `make test` there too.
fresh-machine-check:
	$(ENSURE) fresh-machine-check
	tools/fresh-machine-check.sh $(FRESH_OPTIONS)

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(CROSS_TARGETS:%=build-%)
	rm -rf obj-*/ debian/.debhelper debian/grtbook-upgrade debian/files debian/*.substvars \
	  debian/debhelper-build-stamp debian/*.debhelper.log
