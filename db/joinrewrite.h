// Turning the RIGHT JOINs of Access-dialect queries into LEFT JOINs.
//
// The race-management program writes its joins from the lookup side:
// "tblTask RIGHT JOIN (... RIGHT JOIN tblResult ON ...) ON ...". SQLite runs
// nested RIGHT JOINs by materialising each side and scanning one inside the
// other, which grows with the square of the results. "A RIGHT JOIN B ON c"
// is exactly "B LEFT JOIN A ON c", and in that form SQLite walks the results
// once and finds each lookup row by its key. The engines run every query
// through RewriteRightJoins first.
#pragma once

#include <string>

// The query with every "X RIGHT JOIN Y ON c" of its first FROM clause written
// as "Y LEFT JOIN X ON c" (X and Y in parentheses where they are joins
// themselves). The set of rows is the same; their order, which the query
// leaves open without ORDER BY, may differ. A query without RIGHT JOIN, or
// with a FROM clause this does not understand (a subquery, say), is
// returned unchanged.
std::string RewriteRightJoins(const std::string& sql);

// The name a result column has in the query as written, given its name in
// the rewritten one: SQLite tells apart two columns of the same name inside a
// LEFT JOIN's parenthesised operand by appending ":1", ":2"..., which the
// name of the selected column then carries.
std::string ColumnNameAsWritten(const std::string& name);
