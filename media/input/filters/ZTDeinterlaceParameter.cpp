/*
 * Renders the option text of the bwdif deinterlacer from the field mode, picture selection and
 * parity fixed in the constructor.
 */
#include "ZTDeinterlaceParameter.h"

ZTDeinterlaceParameter::ZTDeinterlaceParameter(bool perField, bool allPictures, Parity parity)
    : ZTFilterParameter("bwdif", Deinterlace), m_perField(perField), m_allPictures(allPictures), m_parity(parity)
{
}

const char *ZTDeinterlaceParameter::description()
{
    // Auto leaves the field order to bwdif, which then reads it from each picture.
    const char *parity = m_parity == Parity::TopFirst ? "tff" : m_parity == Parity::BottomFirst ? "bff" : "auto";
    return render("bwdif=mode=%s:parity=%s:deint=%s", m_perField ? "send_field" : "send_frame", parity,
                  m_allPictures ? "all" : "interlaced");
}
