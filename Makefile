# The commands a user runs: `make demo` and `make test`.
JOBS ?= $(shell nproc)
PRESETS := release asan

.PHONY: test demo deps clean $(addprefix build-,$(PRESETS) tsan debug) $(addprefix test-,$(PRESETS) tsan debug)

deps:
	bash scripts/install-deps.sh

define preset_rules
build-$(1): deps
	cmake --preset $(1)
	cmake --build --preset $(1) -j $(JOBS)

test-$(1): build-$(1)
	ctest --preset $(1) -j $(JOBS)
endef
$(foreach p,$(PRESETS) tsan debug,$(eval $(call preset_rules,$(p))))

test: deps
	$(MAKE) test-release
	$(MAKE) test-asan
	$(MAKE) test-tsan

# The main job: samples opened through the simulated hosts, results in demo-out/.
demo: deps
	JOBS=$(JOBS) bash scripts/demo.sh

clean:
	rm -rf build
