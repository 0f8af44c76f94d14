# The two commands a user runs: `make test` and `make demo`.
JOBS ?= $(shell nproc)

.PHONY: test deps build-release build-asan test-release test-asan clean

deps:
	bash scripts/install-deps.sh

build-%: deps
	cmake --preset $*
	cmake --build --preset $* -j $(JOBS)

test-%: build-%
	ctest --preset $* -j $(JOBS)

test: deps
	$(MAKE) test-release
	$(MAKE) test-asan

clean:
	rm -rf build
