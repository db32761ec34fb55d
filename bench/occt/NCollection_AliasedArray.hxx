// Debian's Open CASCADE 7.6.3 development headers lack this one, which only
// the triangulation's node arrays (Poly_ArrayOfNodes, Poly_ArrayOfUVNodes)
// include, so no topology header compiles without it. The builder benchmark
// makes no triangulation: these are the declarations those headers name,
// with no definitions, and the build uses them only when the real header is
// missing. Nothing here is ever called.
#ifndef _NCollection_AliasedArray_HeaderFile
#define _NCollection_AliasedArray_HeaderFile

#include <Standard_Integer.hxx>
#include <Standard_TypeDef.hxx>

template <Standard_Size MyAlignSize = 16>
class NCollection_AliasedArray
{
public:
    explicit NCollection_AliasedArray(Standard_Integer theStride);
    NCollection_AliasedArray(Standard_Integer theStride, Standard_Integer theLength);
    template <typename Type_t>
    NCollection_AliasedArray(const Type_t& theBegin, Standard_Integer theLength);
    NCollection_AliasedArray(NCollection_AliasedArray&& theOther);
    ~NCollection_AliasedArray();

    Standard_Integer Length() const;
    Standard_Boolean IsEmpty() const;
    NCollection_AliasedArray& Move(NCollection_AliasedArray& theOther);
    template <typename Type_t> const Type_t& Value(Standard_Integer theIndex) const;
    template <typename Type_t> Type_t& ChangeValue(Standard_Integer theIndex);

protected:
    Standard_Byte* myData;
    Standard_Integer myStride;
    Standard_Integer mySize;
    Standard_Boolean myToOwnMemory;
};

#endif
