// The benchmark's estimate: generated from a fixed seed, so every run exports the same document.
#include "bench/export_estimate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string_view>

#include "estimate/ansi_text.hpp"
#include "platform/code_page.hpp"
#include "xls/model/sheet.hpp"

namespace bench {
namespace {

using nlohmann::json;

// Captions of work positions; make_position picks one by random() % 32, so which caption a
// position gets depends only on the seed and the order of draws.
constexpr std::array<std::string_view, 32> kWorks = {
    "Разборка бетонных фундаментов",
    "Разборка покрытий полов из линолеума",
    "Пробивка проемов в кирпичных стенах",
    "Кладка стен кирпичных наружных простых",
    "Кладка перегородок из кирпича армированных",
    "Устройство перемычек из сборного железобетона",
    "Штукатурка поверхностей цементно-известковым раствором",
    "Сплошное выравнивание стен гипсовой смесью",
    "Установка оконных блоков из ПВХ в каменных стенах жилых и общественных зданий",
    "Устройство стяжек цементных толщиной 20 мм",
    "Устройство покрытий из линолеума на клее",
    "Устройство плинтусов поливинилхлоридных",
    "Устройство покрытий из плит керамогранитных",
    "Устройство гидроизоляции обмазочной в один слой",
    "Окраска водоэмульсионными составами стен",
    "Окраска водоэмульсионными составами потолков",
    "Облицовка стен керамическими плитками",
    "Устройство потолков подвесных типа Армстронг",
    "Оклейка обоями стен по монолитной штукатурке",
    "Установка дверных блоков в каменных стенах",
    "Прокладка труб гофрированных ПВХ",
    "Затягивание провода в трубы",
    "Установка выключателей утопленного типа",
    "Установка розеток штепсельных утопленного типа",
    "Установка светильников светодиодных потолочных",
    "Прокладка трубопроводов отопления из стальных водогазопроводных труб диаметром 25 мм",
    "Установка радиаторов чугунных",
    "Устройство подстилающих и выравнивающих слоев из песка",
    "Устройство покрытия из тротуарной плитки",
    "Установка бортовых камней бетонных",
    "Погрузка мусора строительного",
    "Перевозка грузов автомобилями-самосвалами на 30 км",
};

constexpr std::array<std::string_view, 12> kMaterials = {
    "Кирпич керамический одинарный М150", "Раствор готовый кладочный цементный М100",
    "Блоки оконные из ПВХ двустворчатые", "Линолеум коммерческий гетерогенный",
    "Плиты керамогранитные 300х300 мм",   "Плитка керамическая глазурованная для стен",
    "Блоки дверные однопольные глухие",   "Кабель ВВГнг(A)-LS 3х2,5",
    "Светильник светодиодный 36 Вт",      "Плитка тротуарная бетонная",
    "Радиаторы чугунные МС-140 (секция)", "Смесь сухая шпатлевочная гипсовая",
};

constexpr std::array<std::string_view, 10> kUnits = {"100 м2", "100 м3", "1 м3",    "100 м", "100 шт",
                                                     "1 т",    "м2",     "1000 шт", "шт",    "компл"};

// Chapter t takes name t % 10, so with more than ten chapters the names repeat while their numbers
// go on.
constexpr std::array<std::string_view, 10> kChapters = {"Демонтажные работы",
                                                        "Общестроительные работы",
                                                        "Кровля",
                                                        "Полы",
                                                        "Отделочные работы",
                                                        "Окна и двери",
                                                        "Электромонтажные работы",
                                                        "Отопление и вентиляция",
                                                        "Водопровод и канализация",
                                                        "Благоустройство"};

// Rounds half away from zero at the given decimal digit: round_to(2.34567, 2) is round(234.567) /
// 100 = 2.35.
double round_to(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

// Pads to two digits: 7 gives "07", 12 gives "12"; a number of three digits or more is left as it
// is.
std::string two_digits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Pads to three digits through two_digits: 7 gives "0" + "07" = "007", 45 gives "045", 120 gives
// "120".
std::string three_digits(int n) {
    return (n < 100 ? "0" : "") + two_digits(n);
}

// A generated position: code, texts, flags and amounts.
EstimateRow make_position(std::mt19937& random, int number) {
    // Every draw below comes from the shared generator in a fixed order; adding, removing or
    // reordering a draw changes every later position and every act.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    EstimateRow row;
    row.kind = EstimateRow::Kind::Position;
    const double draw = unit(random);
    const int section = static_cast<int>(random() % 47) + 1;
    const int a = static_cast<int>(random() % 12) + 1;
    const int b = static_cast<int>(random() % 120) + 1;
    const int c = static_cast<int>(random() % 12) + 1;
    // About a fifth of the positions become materials (flag 1), the rest works.
    if (draw < 0.2) {
        // Materials are priced positions without a running number of their own.
        row.cyp = "ФССЦ-" + two_digits(a) + "." + std::to_string(c % 9 + 1) + "." + two_digits(b % 99) + "." +
                  two_digits(section) + "-" + std::to_string(1000 + b * 7);
        row.text = kMaterials[random() % kMaterials.size()];
        row.flags = 1;
    } else {
        // With section 5, a 3, b 7 and c 12 the code ends in "05-03-007-12".
        row.cyp =
            "ФЕР" + two_digits(section) + "-" + two_digits(a) + "-" + three_digits(b) + "-" + two_digits(c);
        row.text = kWorks[random() % kWorks.size()];
        // Positions whose running number is a multiple of 7 get a suffix numbered 1..23 from
        // number % 23.
        if (number % 7 == 0) row.text += " (захватка " + std::to_string(number % 23 + 1) + ")";
    }
    // The text after the first '-' of the code; for works this drops the prefix and keeps
    // "05-03-007-12".
    row.origin_cyp = row.cyp.substr(row.cyp.find('-') + 1);
    row.cyp_note = number % 3 == 0 ? "Приказ Минстроя 876/пр" : "ИМ-" + std::to_string(2020 + number % 4);
    row.unit = kUnits[random() % kUnits.size()];
    // Volumes range from about e^-2 (0.135) to e^6 (403), prices from about e^2 (7.39) to e^10.5;
    // both are spread evenly on a log scale.
    row.volume = round_to(std::exp(-2.0 + 8.0 * unit(random)), 3);
    const double price = round_to(std::exp(2.0 + 8.5 * unit(random)), 2);
    // Numbers 37, 137, 237 and so on get volume 0, hence cost 0; the act loop skips them and the
    // comparable sheet gives them no running number.
    if (number % 100 == 37) row.volume = 0;  // priced but not to be done: no number, no amounts
    row.vsego = round_to(row.volume * price, 2);
    row.ipz = round_to(row.vsego * 0.83, 2);
    // Numbers 250, 750, 1250 and so on; since their remainder by 100 is 50, they never also get
    // volume 0. Flag 32 replaces any flag set above, and the returned amount is 40% of the cost,
    // negative.
    if (number % 500 == 250) {
        // Materials returned from the dismantling: the returned amount stands in for the cost.
        row.flags = 32;
        row.text = "Лом черных металлов\nот демонтажа трубопроводов";
        row.ivozvrat = -round_to(row.vsego * 0.4, 2);
        row.vsego = 0;
        row.ipz = 0;
    }
    return row;
}

// A section heading, result line or row of another kind: a kind, a level and a caption.
EstimateRow labelled(EstimateRow::Kind kind, int level, std::string caption) {
    EstimateRow row;
    row.kind = kind;
    row.level = level;
    row.text = std::move(caption);
    return row;
}

// The cost a position or an act of it adds to the result lines.
double cost_of(const EstimateRow& row) {
    return row.flags == 32 ? row.ivozvrat : row.vsego;
}

// The same choice for one act's amounts of that row.
double act_cost_of(const EstimateRow& row, const ActAmounts& amounts) {
    return row.flags == 32 ? amounts.ivozvrat : amounts.vsego;
}

}  // namespace

// One generator, seeded from the shape, serves the rows first and the acts after them, so the same
// shape always gives the same estimate; the totals keep the indices of the positions they sum, and
// the act pass reuses them to total each month.
GeneratedEstimate GenerateEstimate(const EstimateShape& shape) {
    std::mt19937 random(shape.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    GeneratedEstimate estimate;
    std::vector<EstimateRow>& rows = estimate.rows;

    // Headings: a fifth are chapters (level 1), the rest their subsections (level 2), spread evenly.
    const int tops = std::max(1, shape.sections / 5);
    const int subs = std::max(0, shape.sections - tops);
    int leaves = 0;
    std::vector<int> subs_of(static_cast<std::size_t>(tops));
    for (int t = 0; t < tops; ++t) {
        // The remainder of subsections goes one each to the first chapters. A chapter without
        // subsections holds its positions itself and still counts as one leaf.
        subs_of[static_cast<std::size_t>(t)] = subs / tops + (t < subs % tops ? 1 : 0);
        leaves += std::max(1, subs_of[static_cast<std::size_t>(t)]);
    }

    // Result lines with the position rows they total; the estimate's own lines come last.
    struct Total {
        int row;
        std::vector<int> positions;
    };
    std::vector<Total> totals;
    std::vector<int> all_positions;
    int placed = 0;
    int leaf = 0;
    const auto add_positions = [&](std::vector<int>& scope) {
        // Positions are shared out among leaves in the same way: 10001 positions over 40 leaves
        // give 251 to the first leaf and 250 to each other; `leaf` advances across all calls.
        const int count = shape.positions / leaves + (leaf < shape.positions % leaves ? 1 : 0);
        ++leaf;
        for (int i = 0; i < count; ++i) {
            rows.push_back(make_position(random, ++placed));
            scope.push_back(static_cast<int>(rows.size()) - 1);
        }
    };
    // The result sums cost_of over the positions in scope; the scope's row indices are kept in
    // `totals` so the act pass can total each month the same way.
    const auto add_total = [&](std::string caption, int level, std::vector<int> scope) {
        EstimateRow row = labelled(EstimateRow::Kind::Result, level, std::move(caption));
        double sum = 0;
        for (int p : scope) sum += cost_of(rows[static_cast<std::size_t>(p)]);
        row.result = round_to(sum, 2);
        rows.push_back(row);
        totals.push_back({static_cast<int>(rows.size()) - 1, std::move(scope)});
    };
    for (int t = 0; t < tops; ++t) {
        const std::string chapter = std::to_string(t + 1);
        rows.push_back(
            labelled(EstimateRow::Kind::Section, 1,
                     "Раздел " + chapter + ". " + std::string(kChapters[static_cast<std::size_t>(t) % 10])));
        // A chapter's scope gathers its subsections' positions so that the chapter total covers
        // all of them.
        std::vector<int> chapter_positions;
        if (subs_of[static_cast<std::size_t>(t)] == 0) {
            add_positions(chapter_positions);
        } else {
            for (int s = 0; s < subs_of[static_cast<std::size_t>(t)]; ++s) {
                const std::string number = chapter + "." + std::to_string(s + 1);
                rows.push_back(labelled(EstimateRow::Kind::Section, 2, number + ". Участок " + number));
                std::vector<int> sub_positions;
                add_positions(sub_positions);
                chapter_positions.insert(chapter_positions.end(), sub_positions.begin(), sub_positions.end());
                add_total("Итого по подразделу " + number, 2, std::move(sub_positions));
            }
        }
        all_positions.insert(all_positions.end(), chapter_positions.begin(), chapter_positions.end());
        add_total("Итого по разделу " + chapter, 1, std::move(chapter_positions));
    }
    // An empty row of the kind Other separates the chapters from the estimate's own totals; the
    // comparable sheet leaves a blank row for it.
    rows.push_back(labelled(EstimateRow::Kind::Other, 0, ""));
    add_total("Итого по смете", 0, all_positions);
    const double grand = rows.back().result;
    // VAT and the total with VAT are always the last two rows; the act pass addresses them as
    // rows.size() - 2 and rows.size() - 1.
    rows.push_back(labelled(EstimateRow::Kind::Result, 0, "НДС 20%"));
    rows.back().percent = 20;
    rows.back().result = round_to(grand * 0.2, 2);
    rows.push_back(labelled(EstimateRow::Kind::Result, 0, "Всего по смете с НДС"));
    rows.back().result = round_to(grand * 1.2, 2);

    // Acts: every position is carried out over one to six consecutive months from a random start (a
    // tenth never starts); now and then the last month of a position corrects an earlier one downwards.
    const int months = shape.years * 12;
    estimate.acts.resize(static_cast<std::size_t>(months));
    for (int a = 0; a < months; ++a) {
        estimate.acts[static_cast<std::size_t>(a)].year = shape.first_year + a / 12;
        estimate.acts[static_cast<std::size_t>(a)].month = a % 12 + 1;
    }
    std::vector<std::vector<ActAmounts>> by_act(static_cast<std::size_t>(months));
    for (int p : all_positions) {
        const EstimateRow& row = rows[static_cast<std::size_t>(p)];
        // Positions of volume 0 never appear in an act; of the rest about a tenth are skipped.
        if (row.volume == 0 || unit(random) < 0.1) continue;
        const int start = static_cast<int>(random() % static_cast<unsigned>(months));
        // The work stops at the last month: with 24 months, start 22 and a draw of 4 the end is
        // min(24, 27) = 24, so two months.
        const int end = std::min(months, start + 1 + static_cast<int>(random() % 6));
        // A correction needs at least two months; it turns the last month into a negative one and
        // leaves one month fewer of work.
        const bool correction = end - start >= 2 && unit(random) < 0.02;
        const int worked = end - start - (correction ? 1 : 0);
        double done = 0;
        double last = 0;
        for (int a = start; a < end; ++a) {
            double volume = 0;
            if (a - start < worked) {
                // The last worked month takes what is left; earlier months take 0.6 to 1.4 of an
                // even share, capped so the amount done never exceeds the volume.
                volume = a - start == worked - 1
                             ? round_to(row.volume - done, 3)
                             : round_to(row.volume / worked * (0.6 + 0.8 * unit(random)), 3);
                volume = std::min(volume, round_to(row.volume - done, 3));
                last = volume;
            } else {
                // The correcting month takes back a tenth of the last worked month's volume: a
                // last month of 2.5 gives -0.25.
                volume = -round_to(last * 0.1, 3);
            }
            // A month that rounds to nothing adds no amounts for the position.
            if (volume == 0) continue;
            done += volume;
            ActAmounts amounts;
            amounts.row = p;
            amounts.volume = volume;
            // A month's cost is the position's cost in proportion to the volume done that month.
            const double share = volume / row.volume;
            if (row.flags == 32) {
                amounts.ivozvrat = round_to(row.ivozvrat * share, 2);
            } else {
                amounts.vsego = round_to(row.vsego * share, 2);
                amounts.ipz = round_to(amounts.vsego * 0.83, 2);
            }
            by_act[static_cast<std::size_t>(a)].push_back(amounts);
        }
    }
    for (int a = 0; a < months; ++a) {
        std::vector<ActAmounts>& amounts = by_act[static_cast<std::size_t>(a)];
        // Costs and a worked mark per row, fresh for each month, so every total is summed over
        // this act alone.
        std::vector<double> cost_of_row(rows.size(), 0.0);
        std::vector<bool> worked_row(rows.size(), false);
        for (const ActAmounts& x : amounts) {
            cost_of_row[static_cast<std::size_t>(x.row)] =
                act_cost_of(rows[static_cast<std::size_t>(x.row)], x);
            worked_row[static_cast<std::size_t>(x.row)] = true;
        }
        double grand_act = 0;
        for (const Total& total : totals) {
            double sum = 0;
            bool any = false;
            for (int p : total.positions) {
                sum += cost_of_row[static_cast<std::size_t>(p)];
                any = any || worked_row[static_cast<std::size_t>(p)];
            }
            // A result line appears in an act only when at least one of its positions was worked
            // that month.
            if (!any) continue;
            ActAmounts line;
            line.row = total.row;
            line.result = round_to(sum, 2);
            amounts.push_back(line);
            // The total whose scope holds every position is the estimate's own; its month result
            // gives the month's VAT lines.
            if (total.positions.size() == all_positions.size()) grand_act = line.result;
        }
        // The two VAT lines are added only to acts with any amounts.
        if (!amounts.empty()) {
            ActAmounts vat;
            vat.row = static_cast<int>(rows.size()) - 2;
            vat.result = round_to(grand_act * 0.2, 2);
            ActAmounts with_vat;
            with_vat.row = static_cast<int>(rows.size()) - 1;
            with_vat.result = round_to(grand_act * 1.2, 2);
            amounts.push_back(vat);
            amounts.push_back(with_vat);
        }
        // Each row occurs at most once per act, so sorting by row puts the amounts in the order of
        // the main table.
        std::sort(amounts.begin(), amounts.end(),
                  [](const ActAmounts& x, const ActAmounts& y) { return x.row < y.row; });
        estimate.acts[static_cast<std::size_t>(a)].amounts = std::move(amounts);
    }
    for (const EstimateRow& row : rows) {
        estimate.position_count += row.kind == EstimateRow::Kind::Position ? 1 : 0;
        estimate.section_count += row.kind == EstimateRow::Kind::Section ? 1 : 0;
        estimate.result_count += row.kind == EstimateRow::Kind::Result ? 1 : 0;
    }
    return estimate;
}

namespace {

// Indexed by month - 1.
const char* const kMonthNames[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                   "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};

// Leap years follow the Gregorian rule: 2024 and 2000 give February 29 days, 1900 gives 28.
int days_in(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// Each act's rows array has one entry per row of the main table, null where the act has no amounts
// for it; act ids count from "1", and the period runs from the first to the last day of the month,
// so February 2024 gives "01.02.2024-29.02.2024".
std::string EstimateJson(const GeneratedEstimate& estimate, const std::string& file_name,
                         const std::string& books_path) {
    json rows = json::array();
    for (const EstimateRow& row : estimate.rows) {
        switch (row.kind) {
            case EstimateRow::Kind::Section:
                rows.push_back({{"kind", "section"}, {"level", row.level}, {"caption", row.text}});
                break;
            case EstimateRow::Kind::Position: {
                json fields = {{"CYP", row.cyp},          {"ORIGINCYP", row.origin_cyp},
                               {"CYPNOTE", row.cyp_note}, {"NAME", row.text},
                               {"ED", row.unit},          {"ESTFLAG", row.flags},
                               {"VOLUME", row.volume},    {"VSEGO", row.vsego},
                               {"IPZ", row.ipz}};
                // Only returned-material rows carry IVOZVRAT.
                if (row.flags == 32) fields["IVOZVRAT"] = row.ivozvrat;
                rows.push_back({{"kind", "position"}, {"fields", fields}});
                break;
            }
            case EstimateRow::Kind::Result:
                rows.push_back({{"kind", "result"},
                                {"level", row.level},
                                {"fields",
                                 {{"CAPTION", row.text},
                                  {"PER", row.percent},
                                  {"VOLED", ""},
                                  {"GLOBALVOL", 0},
                                  {"OBJFLAG", 0},
                                  {"RESULT", row.result}}}});
                break;
            case EstimateRow::Kind::Other:
                rows.push_back({{"kind", "other"}, {"code", -2}});
                break;
        }
    }
    json acts = json::array();
    int id = 0;
    for (const EstimateAct& act : estimate.acts) {
        json act_rows(estimate.rows.size(), nullptr);
        for (const ActAmounts& x : act.amounts) {
            const EstimateRow& row = estimate.rows[static_cast<std::size_t>(x.row)];
            // A result row takes only its result; a position takes its volume with either the
            // returned amount or cost and IPZ, matching how the act pass filled them.
            if (row.kind == EstimateRow::Kind::Result) {
                act_rows[static_cast<std::size_t>(x.row)] = {{"RESULT", x.result}};
            } else if (row.flags == 32) {
                act_rows[static_cast<std::size_t>(x.row)] = {{"VOLUME", x.volume}, {"IVOZVRAT", x.ivozvrat}};
            } else {
                act_rows[static_cast<std::size_t>(x.row)] = {
                    {"VOLUME", x.volume}, {"VSEGO", x.vsego}, {"IPZ", x.ipz}};
            }
        }
        const std::string month = two_digits(act.month) + "." + std::to_string(act.year);
        acts.push_back(
            {{"id", std::to_string(++id)},
             {"year", act.year},
             {"month", kMonthNames[act.month - 1]},
             {"period", "01." + month + "-" + std::to_string(days_in(act.year, act.month)) + "." + month},
             {"rows", std::move(act_rows)}});
    }
    // The precisions give the digits of each numeric field, matching the rounding used by the
    // generator.
    json document = {
        {"file_name", file_name},
        {"environment", {{"server_computer", "DORVANT-SRV"}, {"books_path", books_path}}},
        {"main_table",
         {{"precisions",
           {{"VOLUME", 3}, {"VSEGO", 2}, {"IPZ", 2}, {"RESULT", 2}, {"PER", 2}, {"GLOBALVOL", 3}}},
          {"rows", std::move(rows)}}},
        {"acts", std::move(acts)},
        {"requisites",
         json::array({{{"id", "Заказчик"}, {"value", "Управление капитального строительства г. Тулы"}},
                      {{"id", "Подрядчик"}, {"value", "ООО «СтройРемонт»"}},
                      {{"id", "Объект"}, {"value", "Реконструкция квартала, ул. Ленина, 12–40"}},
                      {{"id", "Договор"}, {"value", "№ 47-КР от 15.10.2022"}},
                      {{"id", "Составил"}, {"value", "Инженер-сметчик Петрова А.В."}}})}};
    // dump() without an indent writes the document on one line.
    return document.dump();
}

namespace {

// A handful of formats as the form uses them: bordered texts, volumes, money, bold totals, headings.
struct SheetFormats {
    // Cell format indices (XF) returned by make_formats.
    std::uint32_t text, volume, money, heading, total_text, total_money;
};

// Each format is built on a cell of row 65535, one column per format, with border style 4 set to 1
// and then its own setup; the cell's XFIndex is taken as the format. The caller must remove these
// cells before filling the sheet.
SheetFormats make_formats(xls::TXLSFile& file, xls::TCells& cells) {
    xls::TFormatStrings& codes = file.Workbook().NumberFormats();
    const auto format_of = [&](std::uint16_t code) {
        // The index FindCode returns for the given code, narrowed to 16 bits for SetFormatIndex.
        return static_cast<std::uint16_t>(codes.FindCode(code));
    };
    // The formats are made on cells of the last row, which is removed afterwards.
    const auto made = [&](int column, auto&& setup) {
        xls::TCell& cell = cells.Cell(65535, column);
        cell.SetBorderStyle(4, 1);
        setup(cell);
        return cell.XFIndex();
    };
    SheetFormats f{};
    f.text = made(0, [](xls::TCell& c) { c.SetWrapText(true); });
    f.volume = made(1, [&](xls::TCell& c) { c.SetFormatIndex(format_of(2)); });
    f.money = made(2, [&](xls::TCell& c) { c.SetFormatIndex(format_of(4)); });
    f.heading = made(3, [](xls::TCell& c) {
        c.SetBold(true);
        c.SetFillColor(22);
        c.SetFillPattern(1);
    });
    f.total_text = made(4, [](xls::TCell& c) { c.SetBold(true); });
    f.total_money = made(5, [&](xls::TCell& c) {
        c.SetBold(true);
        c.SetFormatIndex(format_of(4));
    });
    return f;
}

// Sheet texts pass through estimate::ansi_text, as the estimate's own texts do.
std::string cp(std::string_view utf8) {
    return estimate::ansi_text(utf8);
}

// Per month of the active year: the volume and cost done in it, and the cost done up to its end.
struct MonthAmounts {
    bool worked = false;
    double volume = 0, cost = 0;
};

}  // namespace

void BuildComparableSheet(const GeneratedEstimate& estimate, xls::TXLSFile& file) {
    xls::TSheet& sheet = file.Workbook().Sheets().Items(0);
    sheet.SetName(platform::utf8_to_utf16("КС-6"));
    xls::TCells& cells = sheet.Cells();
    const SheetFormats f = make_formats(file, cells);
    // Removes the cells that make_formats used, so that row 65535 stays empty.
    for (int c = 0; c < 6; ++c) cells.Remove(cells.Cell(65535, c));

    // The active year is that of the last act; with no acts it is 0.
    const int active_year = estimate.acts.empty() ? 0 : estimate.acts.back().year;
    const std::size_t row_count = estimate.rows.size();
    // Amounts of every row by month of the active year (0..11), and over all acts.
    std::vector<std::array<MonthAmounts, 12>> months(row_count);
    // before_year starts each row's running cost with what earlier years did; all_volume and
    // all_cost add up every act.
    std::vector<double> before_year(row_count, 0.0), all_volume(row_count, 0.0), all_cost(row_count, 0.0);
    for (const EstimateAct& act : estimate.acts) {
        for (const ActAmounts& x : act.amounts) {
            const EstimateRow& row = estimate.rows[static_cast<std::size_t>(x.row)];
            // Result lines count their act result; positions count their cost or returned amount.
            const double cost = row.kind == EstimateRow::Kind::Result ? x.result : act_cost_of(row, x);
            const auto r = static_cast<std::size_t>(x.row);
            all_volume[r] += x.volume;
            all_cost[r] += cost;
            if (act.year < active_year) {
                before_year[r] += cost;
                continue;
            }
            MonthAmounts& m = months[r][static_cast<std::size_t>(act.month - 1)];
            m.worked = true;
            m.volume += x.volume;
            m.cost += cost;
        }
    }

    cells.Cell(0, 0).SetValue(xls::Variant::FromString(cp("Журнал учета выполненных работ (форма КС-6)")));
    cells.Cell(2, 0).SetValue(xls::Variant::FromString(cp("№ п/п")));
    cells.Cell(2, 2).SetValue(xls::Variant::FromString(cp("Наименование работ")));
    const auto put_number = [&](int r, int c, double value, std::uint32_t xf) {
        xls::TCell& cell = cells.Cell(r, c);
        cell.SetValue(xls::Variant::FromDouble(value));
        cell.SetXFIndex(xf);
    };
    const auto put_text = [&](int r, int c, std::string text, std::uint32_t xf) {
        xls::TCell& cell = cells.Cell(r, c);
        cell.SetValue(xls::Variant::FromString(std::move(text)));
        cell.SetXFIndex(xf);
    };
    // sheet_row advances on every estimate row, including the skipped Other row, which leaves a
    // blank sheet row.
    int sheet_row = 4;
    int counter = 0;
    int numbered = 0;
    for (std::size_t i = 0; i < row_count; ++i, ++sheet_row) {
        const EstimateRow& row = estimate.rows[i];
        if (row.kind == EstimateRow::Kind::Other) continue;
        const bool total = row.kind == EstimateRow::Kind::Result;
        const std::uint32_t text_xf = row.kind == EstimateRow::Kind::Section ? f.heading
                                      : total                                ? f.total_text
                                                                             : f.text;
        // All 48 cells of a row get a format even when empty: columns 0..4 the text format, the
        // others money.
        for (int c = 0; c < 48; ++c)
            cells.Cell(sheet_row, c).SetXFIndex(c < 5 ? text_xf : total ? f.total_money : f.money);
        if (row.kind == EstimateRow::Kind::Section) {
            put_text(sheet_row, 0, cp(row.text), f.heading);
            continue;
        }
        double cumulative = before_year[i];
        if (total) {
            put_text(sheet_row, 2, cp(row.text), f.total_text);
            put_number(sheet_row, 7, row.result, f.total_money);
            for (int m = 0; m < 12; ++m) {
                const MonthAmounts& month = months[i][static_cast<std::size_t>(m)];
                // A result line puts each worked month's cost in the third column of that month's
                // three.
                if (month.worked) put_number(sheet_row, 10 + 3 * m, month.cost, f.total_money);
            }
            if (all_cost[i] != 0) put_number(sheet_row, 47, all_cost[i], f.total_money);
            continue;
        }
        // Column 0 counts every position; column 1 counts only works (flag bit 1 clear) of nonzero
        // volume.
        put_text(sheet_row, 0, std::to_string(++counter), f.text);
        const bool has_number = (row.flags & 1) == 0 && row.volume != 0;
        if (has_number) put_text(sheet_row, 1, std::to_string(++numbered), f.text);
        put_text(sheet_row, 2, cp(row.flags == 32 ? row.text + " (возврат)" : row.text), f.text);
        // Only numbered positions show the note after the code; others end in a space.
        put_text(sheet_row, 3, cp(row.cyp + " " + (has_number ? row.cyp_note : "")), f.text);
        put_text(sheet_row, 4, cp(row.unit), f.text);
        put_number(sheet_row, 5, row.volume, f.volume);
        const double cost = row.flags == 32 ? row.ivozvrat : row.vsego;
        // The unit price is cost / volume to four digits; for a volume of 0.000001 or less the
        // cell holds the text "0".
        if (row.volume > 0.000001)
            put_number(sheet_row, 6, round_to(cost / row.volume, 4), f.money);
        else
            put_text(sheet_row, 6, "0", f.money);
        put_number(sheet_row, 7, cost, f.money);
        double year_volume = 0, year_cost = 0;
        for (int m = 0; m < 12; ++m) {
            const MonthAmounts& month = months[i][static_cast<std::size_t>(m)];
            // The running cost grows by every month's cost in turn: 1000 before the year and 200
            // in March put 1200 in column 16.
            cumulative += month.cost;
            if (!month.worked) continue;
            year_volume += month.volume;
            year_cost += month.cost;
            put_number(sheet_row, 8 + 3 * m, round_to(month.volume, 3), f.volume);
            put_number(sheet_row, 9 + 3 * m, round_to(month.cost, 2), f.money);
            put_number(sheet_row, 10 + 3 * m, round_to(cumulative, 2), f.money);
        }
        // Year columns are written only when the year did something, and the all-acts columns only
        // when any act had volume.
        if (year_volume != 0 || year_cost != 0) {
            put_number(sheet_row, 44, round_to(year_volume, 3), f.volume);
            put_number(sheet_row, 45, round_to(year_cost, 2), f.money);
        }
        if (all_volume[i] != 0) {
            put_number(sheet_row, 46, round_to(all_volume[i], 3), f.volume);
            put_number(sheet_row, 47, round_to(all_cost[i], 2), f.money);
        }
    }
}

}  // namespace bench
