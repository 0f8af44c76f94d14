// The exception the simulated hosts throw for their own failures (a plug-in that
// cannot be loaded, a file that cannot be written), never for a plug-in's results.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrix::host {

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace kestrix::host
