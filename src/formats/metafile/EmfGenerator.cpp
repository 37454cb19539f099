/*
 * Supplies the paint engine with an encoder that has the generator's size and resolution.
 */
#include "formats/metafile/EmfGenerator.h"

#include "formats/metafile/EmfWriter.h"

std::unique_ptr<MetafileWriter> EmfGenerator::createWriter() const
{
    return std::make_unique<EmfWriter>(size(), resolution());
}
