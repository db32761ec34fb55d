#pragma once
// A primitive without geometry that carries a component's extra named
// values: one per rule of its definition whose name holds "param,".

#include "ForgePrimitive.h"

class ForgeParamStore : public ForgePrimitive {
public:
    ForgeParamStore(DimensionInterface* component, ForgePrimitiveDefinition* definition);

    // Evaluates every parameter from the rule of its name, in name order;
    // false at the first failure and without a definition. The placement
    // rules are not evaluated: a store has no place.
    bool evaluateParameters() override;
    BODY* makeBody() override { return nullptr; }
    void getMacroText(std::string& text, int*, const double* = nullptr) const override { text.clear(); }
    void getPrimRecord(std::string& text, const double* = nullptr) const override { text.clear(); }
    void getCodeText(std::string& text, int*) const override { text.clear(); }
    void getParameterText(std::string& text, int) const override { text.clear(); }
    double getExtentAlong(const Vector&) const override { return 0.0; }
    int getTaperKind() const override { return 0; }
    void getCentre(Vector& centre) const override { centre = Vector(0.0, 0.0, 0.0); }
};
