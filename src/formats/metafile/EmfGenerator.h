#pragma once

#include "formats/metafile/MetafileGenerator.h"

// Records a painting as an Enhanced Metafile (.emf).
class EmfGenerator : public MetafileGenerator
{
protected:
    std::unique_ptr<MetafileWriter> createWriter() const override;
};
