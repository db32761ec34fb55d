#pragma once
// Named methods that entity classes may register; the tables stay empty here.

#include <string>
#include <unordered_map>

class METHOD_ARGS {
public:
    virtual ~METHOD_ARGS() = default;
    // Type text of the arguments.
    virtual const char* id() const { return ""; }
};

class METHOD_ID {
public:
    METHOD_ID(const char* name, const char* arg_type);
    const char* name() const { return name_.c_str(); }
    const char* arg_type() const { return arg_type_.c_str(); }
    bool operator==(const METHOD_ID& o) const { return name_ == o.name_ && arg_type_ == o.arg_type_; }

private:
    std::string name_;
    std::string arg_type_;
};

typedef int (*MethodFunction)(void* object, const METHOD_ARGS& args);

class METHOD_TABLE {
public:
    void add(const METHOD_ID& id, MethodFunction f);
    // Null when no such method is registered.
    MethodFunction find(const METHOD_ID& id) const;

private:
    std::unordered_map<std::string, MethodFunction> methods_;
};
