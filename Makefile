# Set-up and everyday commands; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=
# What the detector needs at run time: its program, the braille server, the built-in voice
# (generated units and clips, committed rules and exceptions), the TTS it can be set to (its
# synthesizer and voice) and the settings mender of the set-up.
RUN_TARGETS := korali-wifi tactimo korali_voice korali_data mbrola korali_br4 korali-settings
# A build folder that make run configures first leaves the tests out (their packages are not
# installed then); make test turns them on in the same folder.
TESTING = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF)
MAKEFLAGS += --no-print-directory

.PHONY: deps run-deps windows-deps test-deps configure build test run settings bench intelligibility fuzz clean install uninstall deb windows windows-test windows-zip windows-installer

# Install target folders: make install PREFIX=/usr DESTDIR=/tmp/stage
PREFIX ?= /usr/local
DESTDIR ?=

# Every package a build needs, the Windows one's included; make run and the Linux build need
# only the first list.
deps: run-deps windows-deps

run-deps:
	@tools/install-packages.sh --list debian-packages.txt

windows-deps:
	@tools/install-packages.sh --list debian-packages-windows.txt

test-deps: run-deps
	@tools/install-packages.sh --list debian-packages-test.txt

configure: run-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TESTING) $(CMAKE_ARGS)

build: TESTING = -DBUILD_TESTING=ON
build: test-deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

settings: configure
	@cmake --build $(BUILD) -j $(JOBS) --target korali-settings
	@KORALI_BIN=$(abspath $(BUILD))/bin tools/default-settings.sh

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	@KORALI_BIN=$(abspath $(BUILD))/bin tools/default-settings.sh
	@exec $(BUILD)/bin/korali-wifi

# The 32-bit Windows programs, mbrola.dll and the data root in WIN_BUILD, cross-compiled with
# mingw-w64; the voices are the ones the Linux build in BUILD generates.
WIN_BUILD ?= build-win32
WIN_CMAKE_ARGS ?= -DBUILD_TESTING=OFF
windows: windows-deps configure
	cmake --build $(BUILD) -j $(JOBS) --target korali_voice korali_data korali_br4
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKORALI_GENERATED_DATA=$(abspath $(BUILD))/share/korali $(WIN_CMAKE_ARGS)
	cmake --build $(WIN_BUILD) -j $(JOBS)

# The Windows programs, their data root and LEIA-ME.txt in WIN_BUILD/korali-wifi-1.0-win32.zip.
windows-zip: windows
	cmake --build $(WIN_BUILD) --target korali_zip

# The same staged files in the installer WIN_BUILD/korali-wifi-1.0-setup.exe (Debian's makensis).
windows-installer: windows
	cmake --build $(WIN_BUILD) --target korali_installer

# The Windows build with its tests, run under Wine, and its programs and zip against the Linux
# build's (tools/wine-tests.sh).
windows-test: WIN_CMAKE_ARGS = -DBUILD_TESTING=ON
windows-test: test-deps windows-installer
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON > /dev/null
	cmake --build $(BUILD) -j $(JOBS) --target windows_build_test korali-wifi korali-say korali-pho korali-tts mbrola
	@tools/wine-tests.sh $(WIN_BUILD) $(JOBS) $(BUILD)

# Every benchmark program (each also leaves its figures as JSON in $(BUILD)/bench-results),
# the start-up comparison, then one table of our figures beside espeak-ng's.
bench: build
	@mkdir -p $(BUILD)/bench-results
	@for b in $(BUILD)/bin/bench-*; do echo "== $$b"; \
	  $$b --benchmark_out=$(BUILD)/bench-results/$$(basename $$b).json --benchmark_out_format=json; done
	@echo "== bench/startup/compare.sh"; bench/startup/compare.sh $(BUILD) | tee $(BUILD)/bench-results/startup.txt
	@bench/table.py $(BUILD) $(BUILD)/bench-results

# The recogniser check of the voices beside espeak-ng (bench/intelligibility/README.md): the
# built-in voice at every speed and the TTS, each the mean over perturbed renders; some minutes.
intelligibility: build
	bench/intelligibility/check.py --build $(BUILD) --speeds 1,2,3,4,5 --tts --jobs $(JOBS)

# Every fuzz target for FUZZ_SECONDS each (in parallel), seeded also from the normal build's
# generated voice; fails on a crash or a broken property. Needs clang.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
fuzz: build
	cmake -S . -B $(FUZZ_BUILD) -DKORALI_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target korali_fuzz_targets
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS) $(BUILD)/share/korali

# The manifest is copied aside, so that uninstall removes what this install wrote even after a
# later cmake --install (the install test runs one) has replaced install_manifest.txt.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	cp $(BUILD)/install_manifest.txt $(BUILD)/installed-files.txt

uninstall:
	@DESTDIR="$(DESTDIR)" tools/uninstall.sh $(BUILD)/installed-files.txt

deb:
	@tools/build-deb.sh build-deb

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-deb $(WIN_BUILD)
