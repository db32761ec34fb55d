#pragma once
// A kernel body the program keeps and shows but does not model: a stored
// body of an unrecognised fit type, or an imported body whose shape is not
// recognised. Drawing, selection, moving, saving and the body exports are
// the base's; the macro exports write nothing for it.

#include "modeller/entities/Global3DEntity.h"

#include <string>

class UnknownObject : public Global3DEntity {
public:
    // The factory's and a copy's form: the object and its node attribute
    // get fit type 1, whatever code the attribute held.
    UnknownObject(BODY* body, RotVkNode* host, int fitType);
    // Rebuilt with the model tree: a stored code no class handles is kept.
    UnknownObject(BODY* body, RotVkNode* host);
    ~UnknownObject() override;

    std::string getKeyword() const override { return "UNKN"; }
    // Tells the user the object is not recognised; answers 1.
    int getInformation(int show) override;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int deep) override;
    // Registration never pairs an unknown object, not even with itself.
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    bool isDuplicateOf(Global3DEntity*, const SPAtransf*, const SPAtransf*) { return false; }

    // The text of getInformation.
    std::string informationText(bool show);
};
