/*
 * Creates the EMF encoder with the size and resolution set at that moment.
 */
#include "platform/metafile/EmfGenerator.h"

#include "platform/metafile/EmfWriter.h"

std::unique_ptr<MetafileWriter> EmfGenerator::createWriter() const
{
    return std::make_unique<EmfWriter>(size(), resolution());
}
