#pragma once
// The error base of the component engine and of every catalogue record: an
// error text and a flag. Operations answer a truth value; on failure the
// text says why. Records that fail to read stay in existence with their text
// and flag, and their owner takes the text, prefixed by its own context.

#include <string>

class ForgeError {
public:
    virtual ~ForgeError() = default;

    // The error text (records prefix it with what they were reading).
    virtual std::string getMessage() const { return errorText; }
    virtual void clearMessage() { errorText.clear(); }

    bool hasError() const { return errorFlag; }
    void setError(const std::string& text)
    {
        errorText = text;
        errorFlag = true;
    }

protected:
    std::string errorText;
    bool errorFlag = false;
};
