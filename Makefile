# Set-up and everyday commands; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=
PACKAGES := $(shell grep -v '^\s*\#' debian-packages.txt)

.PHONY: deps configure build test run settings bench clean

deps:
	@missing=$$(for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

settings:
	@tools/default-settings.sh

run: build settings
	@if [ -x $(BUILD)/bin/korali-wifi ]; then exec $(BUILD)/bin/korali-wifi; else exec $(BUILD)/bin/korali-echo; fi

bench: build
	@for b in $(BUILD)/bin/bench-*; do echo "== $$b"; $$b; done
	@echo "== bench/startup/compare.sh"; bench/startup/compare.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-asan
