// Output files that appear whole or not at all: each written to a temporary name, all renamed at the end.
#ifndef PEMLO_GROW_OUTPUT_SET_H
#define PEMLO_GROW_OUTPUT_SET_H

#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace grow {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutputSet {
public:
    // Creates `folder` (and its parents) when missing.
    explicit OutputSet(const std::string& folder);
    // Removes every temporary file left, and the folder when this set made it
    // and it is still empty.
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Writes the file `name` under a temporary name; throws OutputError when the
    // file cannot be written.
    void write(const std::string& name, const std::function<void(std::ostream&)>& writer);

    // Gives every file written its own name.
    void commit();

    // The final paths, in the order written.
    std::vector<std::string> paths() const;

private:
    struct Pending {
        std::string temporary;
        std::string final;
    };

    std::string folder;
    bool madeFolder = false;
    bool committed = false;
    std::vector<Pending> pending;
};

}  // namespace grow

#endif
