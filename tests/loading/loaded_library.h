// A shared library opened as the host opens a plug-in, closed when it goes.
#ifndef PEMLO_TESTS_LOADED_LIBRARY_H
#define PEMLO_TESTS_LOADED_LIBRARY_H

#include <dlfcn.h>

#include <stdexcept>
#include <string>

// Opens the library with RTLD_NOW | RTLD_LOCAL, as the host does; a failure to
// open it or to find a symbol throws std::runtime_error with dlerror()'s text.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& path)
        : path_(path), handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle_ == nullptr) throw std::runtime_error("cannot load " + path_ + ": " + lastError());
    }

    ~LoadedLibrary() { dlclose(handle_); }

    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // The address of `name` as the dynamic linker resolves it from this library.
    void* address(const std::string& name) const
    {
        dlerror();
        void* found = dlsym(handle_, name.c_str());
        if (found == nullptr)
            throw std::runtime_error("no symbol " + name + " in " + path_ + ": " + lastError());
        return found;
    }

    // The function `name`, typed as F (a function pointer type).
    template <class F>
    F function(const std::string& name) const
    {
        return reinterpret_cast<F>(address(name));
    }

    const std::string& path() const { return path_; }

private:
    static std::string lastError()
    {
        const char* message = dlerror();
        return message != nullptr ? message : "no message from the dynamic linker";
    }

    std::string path_;
    void* handle_;
};

#endif
