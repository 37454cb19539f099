#pragma once

#include "formats/metafile/MetafileGenerator.h"

// Records a painting as a placeable Windows Metafile (.wmf) with its text in windows-1251.
class WmfGenerator : public MetafileGenerator
{
protected:
    std::unique_ptr<MetafileWriter> createWriter() const override;
};
