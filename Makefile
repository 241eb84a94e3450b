# Set-up commands; each one installs what it needs first.
JOBS ?= $(shell nproc)

.PHONY: deps test play build release clean format

deps:
	@bash scripts/deps.sh

build: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

release: deps
	cmake --preset release -DBR_TESTS=OFF
	cmake --build --preset release -j $(JOBS)

test: build
	ctest --preset debug -j $(JOBS)

play: release
	./build/release/bubbleride $(ARGS)

format:
	clang-format -i $$(git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp')

clean:
	rm -rf build
