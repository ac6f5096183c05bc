/*
 * Defines the captions, labels and messages of the PDF export dialog, its certificate windows and
 * its error reports, and hands them to a product's resource list. Each definition pairs a key,
 * spelled like the constant itself, with its English text. hxAddPDFExportTexts then passes the
 * address of each constant to AProduct.Add, in the order of the definitions. The constants hold
 * the only state here and are not changed after construction. They must be constructed before
 * hxAddPDFExportTexts runs, so it should not be called from a static initialiser in another source
 * file, whose order relative to this one is not fixed.
 */
#include "printing/pdf/pdf_texts.h"

// A namespace-scope const has internal linkage in C++ unless an extern declaration comes before
// it, so a constant that other sources use has to be declared extern in a header included above.
// QStringLiteral lays out the string data at compile time, so no conversion from a narrow string
// happens at start-up.
const hxResourceString shxPDFDialogCaption{"shxPDFDialogCaption", QStringLiteral("PDF Export Options")};
const hxResourceString shxBtnOK{"shxBtnOK", QStringLiteral("OK")};
const hxResourceString shxBtnCancel{"shxBtnCancel", QStringLiteral("Cancel")};
// In Qt captions the "&" is not shown as such: it marks the next letter as the keyboard shortcut.
// The five tab captions use E, P, D, S and I, so no two tabs share a letter. Keep them distinct
// when a text changes, and write "&&" where a visible ampersand is wanted.
const hxResourceString shxPDFDialogTabExport{"shxPDFDialogTabExport", QStringLiteral("&Export")};
const hxResourceString shxPDFDialogExportSettings{"shxPDFDialogExportSettings", QStringLiteral("Export Settings")};
const hxResourceString shxPDFDialogCompressed{"shxPDFDialogCompressed", QStringLiteral("Compressed")};
const hxResourceString shxPDFDialogEmbedFonts{"shxPDFDialogEmbedFonts", QStringLiteral("Embed Fonts")};
const hxResourceString shxPDFDialogUseCIDFonts{"shxPDFDialogUseCIDFonts", QStringLiteral("Use CID Fonts")};
const hxResourceString shxPDFDialogUseJPEGCompression{"shxPDFDialogUseJPEGCompression", QStringLiteral("Use JPEG Compression for Images")};
// This text and the next name the two opposite ends of one choice: stronger JPEG compression gives
// smaller files and poorer images.
const hxResourceString shxPDFDialogMaxCompression{"shxPDFDialogMaxCompression", QStringLiteral("Max Compression")};
const hxResourceString shxPDFDialogMaxQuality{"shxPDFDialogMaxQuality", QStringLiteral("Max Quality")};
const hxResourceString shxPDFDialogOpenAfterExport{"shxPDFDialogOpenAfterExport", QStringLiteral("Open After Export")};
const hxResourceString shxPDFDialogTabPages{"shxPDFDialogTabPages", QStringLiteral("&Pages")};
// The three page choices carry shortcuts of their own: A, E and P. The colon in "&Pages:" belongs
// to the text, as it does in the other labels that end with one, so code that shows them need not
// add it.
const hxResourceString shxPrintDialogAll{"shxPrintDialogAll", QStringLiteral("&All")};
const hxResourceString shxPrintDialogCurrentPage{"shxPrintDialogCurrentPage", QStringLiteral("Curr&ent Page")};
const hxResourceString shxPrintDialogPages{"shxPrintDialogPages", QStringLiteral("&Pages:")};
// The "\n" breaks the hint into two lines, so it needs a control that shows more than one. The
// sample "1,3,5-12" stands for ten pages: 1, 3 and the eight from 5 to 12. If the accepted syntax
// of page ranges changes, this sample has to change with it.
const hxResourceString shxPrintDialogRangeLegend{"shxPrintDialogRangeLegend", QStringLiteral("Enter page number and/or page ranges\nseparated by commas. For example: 1,3,5-12.")};
const hxResourceString shxPDFDialogTabDocInfo{"shxPDFDialogTabDocInfo", QStringLiteral("&Document Information")};
const hxResourceString shxPDFDialogTitle{"shxPDFDialogTitle", QStringLiteral("Title")};
const hxResourceString shxPDFDialogAuthor{"shxPDFDialogAuthor", QStringLiteral("Author")};
const hxResourceString shxPDFDialogSubject{"shxPDFDialogSubject", QStringLiteral("Subject")};
const hxResourceString shxPDFDialogKeywords{"shxPDFDialogKeywords", QStringLiteral("Keywords")};
const hxResourceString shxPDFDialogCreator{"shxPDFDialogCreator", QStringLiteral("Creator")};
const hxResourceString shxPDFDialogTabSecurity{"shxPDFDialogTabSecurity", QStringLiteral("&Security")};
const hxResourceString shxPDFDialogSecuritySettings{"shxPDFDialogSecuritySettings", QStringLiteral("Security Settings")};
// PDF knows two passwords: the user password opens the document, while the owner password gives
// full access regardless of the permissions below. The two labels must not be swapped.
const hxResourceString shxPDFDialogSecurityUserPassword{"shxPDFDialogSecurityUserPassword", QStringLiteral("User Password:")};
const hxResourceString shxPDFDialogSecurityOwnerPassword{"shxPDFDialogSecurityOwnerPassword", QStringLiteral("Owner Password:")};
const hxResourceString shxPDFDialogSecurityMethod{"shxPDFDialogSecurityMethod", QStringLiteral("Method:")};
// Printing and high-resolution printing are separate permissions in PDF, which is why this text
// has a counterpart in shxPDFDialogSecurityAllowPrintHiResolution.
const hxResourceString shxPDFDialogSecurityAllowPrint{"shxPDFDialogSecurityAllowPrint", QStringLiteral("Allow Print")};
const hxResourceString shxPDFDialogSecurityAllowChanging{"shxPDFDialogSecurityAllowChanging", QStringLiteral("Allow Changing the Document")};
const hxResourceString shxPDFDialogSecurityAllowCopy{"shxPDFDialogSecurityAllowCopy", QStringLiteral("Allow Content Copying and Extraction")};
const hxResourceString shxPDFDialogSecurityAllowComments{"shxPDFDialogSecurityAllowComments", QStringLiteral("Allow Comments")};
const hxResourceString shxPDFDialogSecurityAllowDocumentAssemble{"shxPDFDialogSecurityAllowDocumentAssemble", QStringLiteral("Allow Document Assembly")};
const hxResourceString shxPDFDialogSecurityAllowPrintHiResolution{"shxPDFDialogSecurityAllowPrintHiResolution", QStringLiteral("Allow Printing with High Resolution")};
// The shortcut is the second letter, because "&Security" already uses S.
const hxResourceString shxPDFDialogTabSignature{"shxPDFDialogTabSignature", QStringLiteral("S&ignature")};
const hxResourceString shxPDFDialogSignatureSettings{"shxPDFDialogSignatureSettings", QStringLiteral("Signature Settings")};
const hxResourceString shxPDFDialogSignatureDigitalID{"shxPDFDialogSignatureDigitalID", QStringLiteral("Certificate (Digital ID)")};
const hxResourceString shxPDFDialogSignatureUseCertificateFromSystemStore{"shxPDFDialogSignatureUseCertificateFromSystemStore", QStringLiteral("Use Certificate from System Store")};
const hxResourceString shxPDFDialogSignatureUseCertificateFromFileStore{"shxPDFDialogSignatureUseCertificateFromFileStore", QStringLiteral("Use Certificate from File")};
// The label with a colon and the column heading without one are separate resources. The same
// "Issuer:" text also exists under shxX509CertificateViewIssuer; as the keys differ, one can be
// reworded without touching the other.
const hxResourceString shxPDFDialogSignatureIssuer{"shxPDFDialogSignatureIssuer", QStringLiteral("Issuer:")};
const hxResourceString shxPDFDialogSignatureIssuerColumnCaption{"shxPDFDialogSignatureIssuerColumnCaption", QStringLiteral("Issuer")};
const hxResourceString shxPDFDialogSignatureExpirationDateColumnCaption{"shxPDFDialogSignatureExpirationDateColumnCaption", QStringLiteral("Expiration Date")};
const hxResourceString shxPDFDialogSignatureFileName{"shxPDFDialogSignatureFileName", QStringLiteral("File Name:")};
const hxResourceString shxPDFDialogSignatureViewCertificate{"shxPDFDialogSignatureViewCertificate", QStringLiteral("View Certificate...")};
const hxResourceString shxPDFDialogSignatureDetails{"shxPDFDialogSignatureDetails", QStringLiteral("Details")};
const hxResourceString shxPDFDialogSignatureReason{"shxPDFDialogSignatureReason", QStringLiteral("Reason:")};
const hxResourceString shxPDFDialogSignatureLocation{"shxPDFDialogSignatureLocation", QStringLiteral("Location:")};
const hxResourceString shxPDFDialogSignatureContactInfo{"shxPDFDialogSignatureContactInfo", QStringLiteral("Contact Info:")};
const hxResourceString shxPDFDialogSignatureRequiredDigitalID{"shxPDFDialogSignatureRequiredDigitalID", QStringLiteral("Certificate is not specified.")};
// The key speaks of a required password, but the text reports a wrong one. Go by the text when
// choosing a message.
const hxResourceString shxPDFDialogSignatureRequiredDigitalIDPassword{"shxPDFDialogSignatureRequiredDigitalIDPassword", QStringLiteral("The password is incorrect.")};
const hxResourceString shxPDFDialogSignatureOpenDlgTitle{"shxPDFDialogSignatureOpenDlgTitle", QStringLiteral("Locate Digital ID File")};
const hxResourceString shxPDFDialogSignatureOpenDlgDigitalIDFile{"shxPDFDialogSignatureOpenDlgDigitalIDFile", QStringLiteral("Digital ID File")};
// "%s" is a printf-style placeholder for the file name. QString::arg looks for "%1" and the like
// and would leave it as it is, so the text has to be filled by a formatter that understands "%s",
// and a translation has to keep it.
const hxResourceString shxInvalidFileName{"shxInvalidFileName", QStringLiteral("Invalid File Name \"%s\"")};
// A complete sentence without a placeholder: it states the rule for the whole password and does
// not point out the character that broke it.
const hxResourceString shxPDFPasswordCodePage{"shxPDFPasswordCodePage", QStringLiteral("A PDF password can hold only letters of the Western European code page.")};
const hxResourceString shxX509CertificateViewCaption{"shxX509CertificateViewCaption", QStringLiteral("Certificate")};
const hxResourceString shxX509CertificateViewIssuedTo{"shxX509CertificateViewIssuedTo", QStringLiteral("Issued To:")};
const hxResourceString shxX509CertificateViewIssuedBy{"shxX509CertificateViewIssuedBy", QStringLiteral("Issued By:")};
const hxResourceString shxX509CertificateViewValidFrom{"shxX509CertificateViewValidFrom", QStringLiteral("Valid From:")};
const hxResourceString shxX509CertificateViewValidTo{"shxX509CertificateViewValidTo", QStringLiteral("Valid To:")};
// The number stored in a certificate is one lower than the version people speak of;
// hxX509CertificateVersionToStr does the shift, so a stored 2 reads "V3" beside this label.
const hxResourceString shxX509CertificateViewVersion{"shxX509CertificateViewVersion", QStringLiteral("Version:")};
const hxResourceString shxX509CertificateViewSerialNumber{"shxX509CertificateViewSerialNumber", QStringLiteral("Serial Number:")};
const hxResourceString shxX509CertificateViewSignatureAlgorithm{"shxX509CertificateViewSignatureAlgorithm", QStringLiteral("Signature Algorithm:")};
const hxResourceString shxX509CertificateViewIssuer{"shxX509CertificateViewIssuer", QStringLiteral("Issuer:")};
const hxResourceString shxX509CertificateViewSubject{"shxX509CertificateViewSubject", QStringLiteral("Subject:")};
const hxResourceString shxX509CertificateViewPublicKey{"shxX509CertificateViewPublicKey", QStringLiteral("Public Key:")};
// Key usage and enhanced key usage are two different extensions of a certificate.
// ThxX509Certificate reads the first through KeyUsage() and the second through UsageFlags(), so
// the two labels are not interchangeable.
const hxResourceString shxX509CertificateViewKeyUsage{"shxX509CertificateViewKeyUsage", QStringLiteral("Key Usage:")};
const hxResourceString shxX509CertificateViewEnhancedKeyUsage{"shxX509CertificateViewEnhancedKeyUsage", QStringLiteral("Enhanced Key Usage:")};
// A thumbprint is a hash computed over the encoded certificate, not a field stored in it.
const hxResourceString shxX509CertificateViewThumbprint{"shxX509CertificateViewThumbprint", QStringLiteral("Thumbprint:")};
const hxResourceString shxX509CertificateViewFriendlyName{"shxX509CertificateViewFriendlyName", QStringLiteral("Friendly Name:")};
const hxResourceString shxX509CertificateViewPrivateKey{"shxX509CertificateViewPrivateKey", QStringLiteral("You have a private key that corresponds to this certificate.")};
const hxResourceString shxX509CertificateViewClose{"shxX509CertificateViewClose", QStringLiteral("Close")};
const hxResourceString shxX509CertificateSelectCaption{"shxX509CertificateSelectCaption", QStringLiteral("Select Certificate")};
const hxResourceString shxX509CertificateSelectMessage{"shxX509CertificateSelectMessage", QStringLiteral("Select the certificate to sign the document with.")};
// The three column headings repeat the wording of the certificate view's labels without the colon,
// under keys of their own.
const hxResourceString shxX509CertificateSelectIssuedToColumnCaption{"shxX509CertificateSelectIssuedToColumnCaption", QStringLiteral("Issued To")};
const hxResourceString shxX509CertificateSelectIssuedByColumnCaption{"shxX509CertificateSelectIssuedByColumnCaption", QStringLiteral("Issued By")};
const hxResourceString shxX509CertificateSelectValidFromColumnCaption{"shxX509CertificateSelectValidFromColumnCaption", QStringLiteral("Valid From")};

// Registers every text defined above with AProduct. Only pointers are handed over; the constants
// have static storage duration, so the addresses stay valid after the call returns. No check for
// earlier registration is made here, so a second call passes all the pointers to Add again.
void hxAddPDFExportTexts(ThxProductResourceStrings& AProduct)
{
  // A new text needs two edits: its definition above and its address in this list. One that is
  // only defined still compiles but is not passed to AProduct. The elements must all have the type
  // const hxResourceString*, or the braced list has no single type to deduce. The list itself
  // lives only as long as the loop, which does no harm because each pointer is passed on by value.
  for (const hxResourceString* text : {
    &shxPDFDialogCaption, &shxBtnOK, &shxBtnCancel, &shxPDFDialogTabExport, &shxPDFDialogExportSettings,
    &shxPDFDialogCompressed, &shxPDFDialogEmbedFonts, &shxPDFDialogUseCIDFonts, &shxPDFDialogUseJPEGCompression,
    &shxPDFDialogMaxCompression, &shxPDFDialogMaxQuality, &shxPDFDialogOpenAfterExport, &shxPDFDialogTabPages,
    &shxPrintDialogAll, &shxPrintDialogCurrentPage, &shxPrintDialogPages, &shxPrintDialogRangeLegend,
    &shxPDFDialogTabDocInfo, &shxPDFDialogTitle, &shxPDFDialogAuthor, &shxPDFDialogSubject, &shxPDFDialogKeywords,
    &shxPDFDialogCreator, &shxPDFDialogTabSecurity, &shxPDFDialogSecuritySettings,
    &shxPDFDialogSecurityUserPassword, &shxPDFDialogSecurityOwnerPassword, &shxPDFDialogSecurityMethod,
    &shxPDFDialogSecurityAllowPrint, &shxPDFDialogSecurityAllowChanging, &shxPDFDialogSecurityAllowCopy,
    &shxPDFDialogSecurityAllowComments, &shxPDFDialogSecurityAllowDocumentAssemble,
    &shxPDFDialogSecurityAllowPrintHiResolution, &shxPDFDialogTabSignature, &shxPDFDialogSignatureSettings,
    &shxPDFDialogSignatureDigitalID, &shxPDFDialogSignatureUseCertificateFromSystemStore,
    &shxPDFDialogSignatureUseCertificateFromFileStore, &shxPDFDialogSignatureIssuer,
    &shxPDFDialogSignatureIssuerColumnCaption, &shxPDFDialogSignatureExpirationDateColumnCaption,
    &shxPDFDialogSignatureFileName, &shxPDFDialogSignatureViewCertificate, &shxPDFDialogSignatureDetails,
    &shxPDFDialogSignatureReason, &shxPDFDialogSignatureLocation, &shxPDFDialogSignatureContactInfo,
    &shxPDFDialogSignatureRequiredDigitalID, &shxPDFDialogSignatureRequiredDigitalIDPassword,
    &shxPDFDialogSignatureOpenDlgTitle, &shxPDFDialogSignatureOpenDlgDigitalIDFile, &shxInvalidFileName,
    &shxPDFPasswordCodePage, &shxX509CertificateViewCaption, &shxX509CertificateViewIssuedTo,
    &shxX509CertificateViewIssuedBy, &shxX509CertificateViewValidFrom, &shxX509CertificateViewValidTo,
    &shxX509CertificateViewVersion, &shxX509CertificateViewSerialNumber, &shxX509CertificateViewSignatureAlgorithm,
    &shxX509CertificateViewIssuer, &shxX509CertificateViewSubject, &shxX509CertificateViewPublicKey,
    &shxX509CertificateViewKeyUsage, &shxX509CertificateViewEnhancedKeyUsage, &shxX509CertificateViewThumbprint,
    &shxX509CertificateViewFriendlyName, &shxX509CertificateViewPrivateKey, &shxX509CertificateViewClose,
    &shxX509CertificateSelectCaption, &shxX509CertificateSelectMessage, &shxX509CertificateSelectIssuedToColumnCaption,
    &shxX509CertificateSelectIssuedByColumnCaption, &shxX509CertificateSelectValidFromColumnCaption
       })
    AProduct.Add(text);
}
