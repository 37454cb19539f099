/*
 * Each call builds a new WmfWriter from the current size and resolution.
 */
#include "formats/metafile/WmfGenerator.h"

#include "formats/metafile/WmfWriter.h"

std::unique_ptr<MetafileWriter> WmfGenerator::createWriter() const
{
    return std::make_unique<WmfWriter>(size(), resolution());
}
