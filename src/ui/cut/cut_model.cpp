/*
 * Stores an edit first and emits `changed` last, so a directly connected slot reads the finished
 * state. The setters do not compare old and new, so setting the same value again still signals.
 * The history functions emit nothing: stepping only moves hist_i and returns a state, and the
 * caller has to apply it.
 */
#include "ui/cut/cut_model.h"

#include "platform/settings.h"

namespace app {

void CutModel::set_range(int in_f, int out_f)
{
    _range = {in_f, out_f};
    emit changed(Range);
}

void CutModel::pick_preset(const QString& key)
{
    preset_key = key;
    const encoder::Preset& preset = encoder::preset_by_key(key);
    // Assigning a preset replaces the whole of st, so these two are saved here and put back before
    // the signal goes out.
    const double speed = st.speed;
    const bool reverse = st.reverse;
    if (info) {
        st = preset.settings(info->width, info->height);
    } else {
        st = preset.settings(0, 0);
        st.height = preset.height;
        st.width = 0;
    }
    st.speed = speed;
    st.reverse = reverse;
    emit changed(Settings | Size | Preset);
}

void CutModel::set_size(QSize size)
{
    st.width = size.width();
    st.height = size.height();
    preset_key.reset();
    emit changed(Settings | Size | Preset);
}

void CutModel::set_rate(double fps)
{
    st.fps = fps;
    preset_key.reset();
    emit changed(Settings | Preset);
}

void CutModel::set_quality(int quality)
{
    st.quality = quality;
    preset_key.reset();
    emit changed(Settings | Preset);
}

void CutModel::let_preset_go()
{
    preset_key.reset();
    emit changed(Preset);
}

void CutModel::set_speed(double speed)
{
    st.speed = speed;
    emit changed(Settings);
}

void CutModel::set_reverse(bool on)
{
    st.reverse = on;
    emit changed(Settings);
}

void CutModel::touch(Changes what)
{
    emit changed(what);
}

void CutModel::record()
{
    if (!info)
        return;
    const EditState state = edit_state();
    if (!history.isEmpty() && hist_i >= 0 && hist_i < history.size() && history[hist_i] == state)
        return;
    // With five entries and hist_i at 2, three are kept, the append makes four and the cursor
    // lands on 3. An empty history works too, since -1 + 1 is 0.
    history.resize(hist_i + 1);
    history.append(state);
    hist_i = int(history.size()) - 1;
}

void CutModel::reset_history()
{
    history.clear();
    if (info)
        history.append(edit_state());
    hist_i = int(history.size()) - 1;
}

std::optional<CutModel::EditState> CutModel::step_back()
{
    if (hist_i <= 0)
        return std::nullopt;
    return history[--hist_i];
}

std::optional<CutModel::EditState> CutModel::step_forward()
{
    // An empty history stops here as well, because -1 >= -1.
    if (hist_i >= int(history.size()) - 1)
        return std::nullopt;
    return history[++hist_i];
}

ExportJob CutModel::job() const
{
    // A copy, so the engine and the size limit stay out of st.
    encoder::Settings settings = st;
    settings.engine = settings::engine();
    settings.max_bytes = settings::fit_under();
    return ExportJob::from({_range, settings, std::nullopt, grade}, *info, pts);
}

}  // namespace app
