/*
 * Supplies the fixed wording for notices, tasks and the plugin's description, each as a pair with
 * Chinese first and English second. A fixed text is a function-local static, built once on the
 * first call and returned by reference, so callers may keep the reference while the program runs.
 * A text that depends on a message is built on each call and returned by value.
 */
#include "plugins/photo-cleanup/PhotoCleanupTexts.h"

#include "core/scan-model/SystemMessageText.h"

namespace sorvi::photocleanup {

// PhotoCleanupState::toggle shows this when the toggled photo itself is given back; the review
// reports the same case through its outcome instead.
const LocalizedText& PhotoCleanupTexts::keepsOnePerGroup() {
    static const LocalizedText text{"每组相似照片至少保留一张。", "Each group of similar photos keeps at least one."};
    return text;
}

// The promise that nothing was removed matches applyRemoval, which changes only the notice for a
// declined removal.
const LocalizedText& PhotoCleanupTexts::declinedInPhotos() {
    static const LocalizedText text{"你在「照片」里取消了删除，照片都还在。", "You cancelled in Photos. Nothing was removed."};
    return text;
}

const LocalizedText& PhotoCleanupTexts::libraryAccessNeeded() {
    static const LocalizedText text{
        "Sorvi 还不能读取「照片」图库。请在桌面环境的隐私设置里允许。",
        "Sorvi cannot read your Photos library yet. Allow it in your desktop's privacy settings."};
    return text;
}

LocalizedText PhotoCleanupTexts::cleanupDidNotFinish(const std::string& message) {
    // Only the Chinese half passes the message through SystemMessageText; the English half appends
    // it as it came.
    return {"没有完成清理：" + scan::SystemMessageText::in(message, scan::AppResolvedLanguage::Chinese), "Cleanup did not finish: " + message};
}

const LocalizedText& PhotoCleanupTexts::scanTaskTitle() {
    static const LocalizedText text{"正在检查照片", "Checking Photos"};
    return text;
}

const LocalizedText& PhotoCleanupTexts::scanTaskDetail() {
    // Said of this computer: the analysis never leaves it.
    static const LocalizedText text{"分析都在这台电脑上完成，不会上传或改动照片。",
                                    "Analyzed on this computer. Nothing is uploaded or changed."};
    return text;
}

const LocalizedText& PhotoCleanupTexts::removalTaskTitle(PhotoSourceKind kind) {
    static const LocalizedText library{"正在移到「最近删除」", "Moving to Recently Deleted"};
    static const LocalizedText folders{"正在移到回收站", "Moving to Trash"};
    // Any kind other than Library gets the folder wording, here and in removalTaskDetail, so a new
    // source kind would need its own text in both.
    return kind == PhotoSourceKind::Library ? library : folders;
}

const LocalizedText& PhotoCleanupTexts::removalTaskDetail(PhotoSourceKind kind) {
    static const LocalizedText library{"「照片」会请你确认；照片会在「最近删除」里保留 30 天。",
                                       "Photos asks you to confirm. Photos stay in Recently Deleted for 30 days."};
    static const LocalizedText folders{"只移动你勾选的文件，可以从回收站放回。",
                                       "Only the files you selected are moved. You can put them back from the Trash."};
    return kind == PhotoSourceKind::Library ? library : folders;
}

const LocalizedText& PhotoCleanupTexts::chooseFolderMessage() {
    // Tells the person that subfolders are left out, so it has to change together with the depth
    // the scan reads.
    static const LocalizedText text{
        "选择要检查照片的文件夹。只检查直接放在里面的图片，不进入子文件夹。",
        "Choose a folder to check for photos. Only images directly in it are checked, not its subfolders."};
    return text;
}

const LocalizedText& PhotoCleanupTexts::name() {
    static const LocalizedText text{"照片清理", "Photo Cleanup"};
    return text;
}

const LocalizedText& PhotoCleanupTexts::summary() {
    static const LocalizedText text{
        "找出相似照片、旧截图和模糊照片，挑最好的留下，其余复核后清理。",
        "Find similar shots, old screenshots, and blurry photos. Keep the best and clean the rest after review."};
    return text;
}

const LocalizedText& PhotoCleanupTexts::readsFolders() {
    static const LocalizedText text{"你选择的文件夹里的图片", "Images in the folders you choose"};
    return text;
}

const LocalizedText& PhotoCleanupTexts::storedData() {
    // Names the folder locations as what is stored, while readsFolders names the images as what is
    // read; the two should stay distinct.
    static const LocalizedText text{"你选择的文件夹位置", "The folders you chose"};
    return text;
}

const LocalizedText& PhotoCleanupTexts::scanAction() {
    static const LocalizedText text{"扫描照片", "Scan Photos"};
    return text;
}

}  // namespace sorvi::photocleanup
