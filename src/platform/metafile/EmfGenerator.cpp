#include "EmfGenerator.h"

#include "EmfWriter.h"

std::unique_ptr<MetafileWriter> EmfGenerator::createWriter() const
{
    return std::make_unique<EmfWriter>(size(), resolution());
}
