// SheetJS (the npm package xlsx) as a peer of our writer and reader on the benchmark workbook.
//   node sheetjs_bench.js write OUT.xls [rows]   the workbook of writer_bench, saved as BIFF8
//   node sheetjs_bench.js read FILE              opens a workbook and touches every cell's value once
// Each mode prints its own in-process times and the CPU time of the work, so node's start can be told
// apart from the work itself.
'use strict';

const XLSX = require('xlsx');

const MATERIALS = [
    'Кирпич керамический', 'Цемент М500', 'Песок речной', 'Щебень гранитный', 'Арматура А500С', 'Бетон B25',
    'Доска обрезная', 'Гвоздь строительный'
];
const UNITS = ['m3', 't', 'kg', 'pcs', 'm2'];

function secondsSince(start) { return Number(process.hrtime.bigint() - start) / 1e9; }

function cpuSecondsSince(start) {
    const used = process.cpuUsage(start);
    return (used.user + used.system) / 1e6;
}

// The same values, formats and texts as writer_bench; cells are set directly, as SheetJS keeps them,
// rather than through a converter that would cost time of its own.
function write(out, rows) {
    const cpuStart = process.cpuUsage();
    const start = process.hrtime.bigint();
    const book = XLSX.utils.book_new();
    const columns = [];
    for (let c = 0; c < 10; ++c) columns.push(XLSX.utils.encode_col(c));
    for (let s = 0; s < 4; ++s) {
        const sheet = {};
        for (let r = 0; r < rows; ++r) {
            const n = String(r + 1);
            sheet[columns[0] + n] = {t: 'n', v: r};
            sheet[columns[1] + n] = {t: 'n', v: r * 1.5};
            sheet[columns[2] + n] = {t: 'n', v: r / 7.0};
            sheet[columns[3] + n] = {t: 'n', v: 1e6 - r * 0.25};
            sheet[columns[4] + n] = {t: 's', v: MATERIALS[r % 8]};
            sheet[columns[5] + n] = {t: 's', v: UNITS[r % 5]};
            sheet[columns[6] + n] = {t: 's', v: 'Раздел ' + (r % 50)};
            sheet[columns[7] + n] = {t: 's', v: 'Code-' + (r % 1000)};
            sheet[columns[8] + n] = {t: 'n', v: 45000 + r % 365, z: 'm/d/yy'};
            sheet[columns[9] + n] = {t: 'n', v: r * 10.01, z: '#,##0.00'};
        }
        sheet['!ref'] = XLSX.utils.encode_range({s: {c: 0, r: 0}, e: {c: 9, r: rows - 1}});
        XLSX.utils.book_append_sheet(book, sheet, 'Sheet' + (s + 1));
    }
    const built = secondsSince(start);
    const saveStart = process.hrtime.bigint();
    XLSX.writeFile(book, out, {bookType: 'biff8'});
    console.log(
        `model ${built.toFixed(3)} s, save ${secondsSince(saveStart).toFixed(3)} s, ${rows * 40} cells, ` +
        `work cpu ${cpuSecondsSince(cpuStart).toFixed(3)} s`);
}

// Formatted texts are not asked for (cellText: false): our reader and the other peers keep the value and
// its format index, and do not render each number.
function read(path) {
    const cpuStart = process.cpuUsage();
    const start = process.hrtime.bigint();
    const book = XLSX.readFile(path, {cellText: false, cellDates: false});
    const opened = secondsSince(start);
    const walkStart = process.hrtime.bigint();
    let cells = 0;
    let numbers = 0;
    let textLength = 0;
    for (const name of book.SheetNames) {
        const sheet = book.Sheets[name];
        for (const key of Object.keys(sheet)) {
            if (key[0] === '!') continue;
            const cell = sheet[key];
            ++cells;
            if (cell.t === 's')
                textLength += cell.v.length;
            else if (cell.t === 'n')
                numbers += cell.v;
        }
    }
    console.log(
        `read ${cells} cells in ${opened.toFixed(3)} s, values walked in ` +
        `${secondsSince(walkStart).toFixed(3)} s (sum ${numbers.toPrecision(6)}, text ${textLength}), ` +
        `work cpu ${cpuSecondsSince(cpuStart).toFixed(3)} s`);
}

const [mode, file, rows] = process.argv.slice(2);
if (mode === 'write' && file) {
    write(file, rows ? Number(rows) : 50000);
} else if (mode === 'read' && file && rows === undefined) {
    read(file);
} else {
    console.error('usage: node sheetjs_bench.js write OUT.xls [rows] | read FILE');
    process.exit(2);
}
